// Worlds made of several files: Inline and EXTERNPROTO relative to the
// file that names them, cycles and missing files, gzip input, urls, and
// the example scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"
#include "vrml_test_support.h"
#include "zendra/image_io.h"
#include "zendra/scene.h"

namespace {

using namespace zendra;
namespace fs = std::filesystem;

// Writes small VRML97 worlds into a scratch directory, reads the top one by path and checks the
// nodes that come out together with the text and severity of the messages. A fault in a file that
// is only referred to should leave the outer world loaded with a warning, while a fault in the
// file asked for is an error. Fixed test data and the example scenes are found from the directory
// of this source file, taken from __FILE__, so the sources must still be where they were compiled.
// Url resolution is also tested alone, on plain strings.
std::string source_dir() {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1);
}

// Opened as binary so that compressed bytes arrive unchanged. A file that cannot be opened gives
// an empty string. The extra parentheses keep the declaration from being parsed as a function.
std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Small worlds written by each test, each with the header line.
class VrmlFiles : public test::scratch_directory {
protected:
    std::string write(const std::string& name, const std::string& body) {
        return write_file(name, "#VRML V2.0 utf8\n" + body);
    }
};

// Gives the nodes an Inline has taken in, or a Group's children, since both keep them in the same
// field. The reference points into the node, which must stay alive while it is used.
const std::vector<node_ptr>& inlined(const node_ptr& n) { return n->get<std::vector<node_ptr>>("children"); }

// Three of the Inlines lead to readable files, one to a web address and one to nothing. The second
// has a list of urls and must pass over the first, which does not exist. The PROTO declaration
// adds no root, which leaves five.
TEST_F(VrmlFiles, InlineReadsFilesRelativeToTheIncludingFile) {
    write("parts/wheel.wrl", "Shape { geometry Cylinder { radius 0.5 } }\nInline { url \"hub/hub.wrl\" }");
    write("parts/hub/hub.wrl", "Shape { geometry Sphere { radius 0.1 } }");
    write("car.wrl",
          "Inline { url \"parts/wheel.wrl\" }\n"
          "Inline { url [ \"missing.wrl\" \"file:parts/wheel.wrl\" ] }\n"
          "Inline { url \"http://example.com/world.wrl\" }\n"
          "Inline { url \"nowhere.wrl\" }\n"
          "PROTO Part [ field MFString u [] ] { Inline { url IS u } }\n"
          "Part { u \"parts/hub/hub.wrl\" }\n");
    const read_result r = read_vrml_file(path("car.wrl"));
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const auto& roots = r.scene->roots;
    ASSERT_EQ(roots.size(), 5u);
    ASSERT_EQ(inlined(roots[0]).size(), 2u);
    EXPECT_EQ(inlined(roots[0])[0]->get<node_ptr>("geometry")->type().name, "Cylinder");
    // The hub is reached here as hub/hub.wrl from inside parts, and later as parts/hub/hub.wrl
    // from car.wrl. The last comparison expects the same node pointers for both, so files must be
    // recognised by where they are and not by how the url is spelt.
    const node_ptr hub = inlined(roots[0])[1];
    ASSERT_EQ(inlined(hub).size(), 1u);
    EXPECT_EQ(inlined(hub)[0]->get<node_ptr>("geometry")->type().name, "Sphere");
    // The same file, read once: both Inlines share its nodes.
    EXPECT_EQ(inlined(roots[1]), inlined(roots[0]));
    EXPECT_TRUE(inlined(roots[2]).empty());
    EXPECT_TRUE(inlined(roots[3]).empty());
    // An Inline inside a PROTO reads the url its instance gives.
    EXPECT_EQ(inlined(roots[4]), inlined(hub));

    const std::string messages = test::all_messages(r);
    EXPECT_NE(messages.find("car.wrl:4:1: warning: Inline 'http://example.com/world.wrl' is not a local file"),
              std::string::npos) << messages;
    EXPECT_NE(messages.find("car.wrl:5:1: warning: cannot read '" + path("nowhere.wrl") + "'"), std::string::npos)
        << messages;
    // Both the web address and the absent file leave an empty Inline and a warning, never an
    // error.
    EXPECT_EQ(test::count(r, diagnostic::error), 0u);
}

// Sets up a cycle through two files, a file that inlines itself, one that breaks off inside a list
// and one with a foreign header. All four sit behind one main file, which has to load in spite of
// them.
TEST_F(VrmlFiles, InlineCyclesAndBrokenFilesAreWarningsNotFailures) {
    write("a.wrl", "Inline { url \"b.wrl\" } Box {}");
    write("b.wrl", "Inline { url \"a.wrl\" } Sphere {}");
    write("self.wrl", "DEF Me Inline { url \"self.wrl\" }");
    write("broken.wrl", "Group { children [ ");
    // Written directly and not through write, because this file needs a first line of its own.
    std::ofstream(path("inventor.wrl")) << "#Inventor V2.1 ascii\nSeparator {}";
    write("main.wrl", "Inline { url \"a.wrl\" } Inline { url \"self.wrl\" } Inline { url \"broken.wrl\" }"
                      " Inline { url \"inventor.wrl\" }");
    const read_result r = read_vrml_file(path("main.wrl"));
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_EQ(test::count(r, diagnostic::error), 0u) << test::all_messages(r);
    const std::string messages = test::all_messages(r);
    EXPECT_NE(messages.find("includes itself"), std::string::npos) << messages;
    // The nested file's own fault is named where it is.
    EXPECT_NE(messages.find("broken.wrl:2:20: warning: expected a node or ']'"), std::string::npos) << messages;
    EXPECT_NE(messages.find("inventor.wrl:1:1: warning: not a VRML or X3D file"), std::string::npos) << messages;
    const auto& a = inlined(r.scene->roots.at(0));
    // a.wrl keeps its Inline and its Box, and b.wrl its Inline and its Sphere. Only the innermost
    // Inline, which would open a.wrl again while that is still being read, stays empty.
    ASSERT_EQ(a.size(), 2u);
    const auto& b = inlined(a[0]);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(inlined(b[0]).empty());  // the way back to a.wrl is cut
}

// Ball's url has no fragment and gets the first PROTO of the file. Block picks Brick by its
// fragment, so the two names need not match, and gets it from the second url as the first is not
// local.
TEST_F(VrmlFiles, ExternProtoTakesItsDefinitionFromAnotherFile) {
    write("lib/shapes.wrl",
          "PROTO Ball [ field SFFloat r 1 exposedField SFColor c 1 1 1 ] {\n"
          "  Shape { appearance Appearance { material Material { diffuseColor IS c } } geometry Sphere { radius IS r } }\n"
          "}\n"
          "PROTO Brick [ field SFVec3f s 1 2 3 ] { Shape { geometry Box { size IS s } } }\n");
    write("world.wrl",
          "EXTERNPROTO Ball [ field SFFloat r exposedField SFColor c ] \"lib/shapes.wrl\"\n"
          "EXTERNPROTO Block [ field SFVec3f s ] [ \"http://x/y.wrl#Brick\" \"lib/shapes.wrl#Brick\" ]\n"
          "EXTERNPROTO Gone [ field SFFloat r ] \"nothing.wrl#Gone\"\n"
          "EXTERNPROTO Wrong [ ] \"lib/shapes.wrl#NoSuch\"\n"
          "Ball { r 4 } Block {} Gone { r 2 } Wrong {} Box {}\n");
    const read_result r = read_vrml_file(path("world.wrl"));
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const auto& roots = r.scene->roots;
    // Five instances are written but only three roots remain: Gone and Wrong have no definition to
    // draw and leave nothing behind, not even a null entry.
    ASSERT_EQ(roots.size(), 3u) << test::all_messages(r);
    EXPECT_EQ(roots[0]->get<node_ptr>("geometry")->get<float>("radius"), 4.0f);
    // An EXTERNPROTO declares its fields without values, so the 1 2 3 can only come from the
    // default in the library file.
    EXPECT_EQ(roots[1]->get<node_ptr>("geometry")->get<vec3f>("size"), vec3f(1, 2, 3));
    EXPECT_EQ(roots[2]->type().name, "Box");
    const std::string messages = test::all_messages(r);
    EXPECT_NE(messages.find("world.wrl:4:13: warning: EXTERNPROTO Gone: none of its urls"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("no PROTO 'NoSuch'"), std::string::npos) << messages;
    EXPECT_NE(messages.find("'http://x/y.wrl#Brick' is not a local file"), std::string::npos) << messages;
}

TEST_F(VrmlFiles, GzipFilesAreInflated) {
    const std::string gz = source_dir() + "data/vrml/gzipped.wrl.gz";
    const read_result r = read_vrml_file(gz);
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    ASSERT_EQ(r.scene->roots.size(), 1u);
    EXPECT_EQ(r.scene->roots[0]->get<node_ptr>("geometry")->get<float>("radius"), 2.5f);
    // The same bytes given as a string are inflated too.
    const std::string bytes = read_bytes(gz);
    EXPECT_TRUE(read_vrml_string(bytes, "s.wrl.gz").ok());

    struct broken_case {
        const char* name;
        std::string bytes;
    };
    // The xor with a nonzero value makes sure that the byte really changes.
    std::string flipped = bytes;
    flipped[20] = static_cast<char>(flipped[20] ^ 0x55);
    // Two bytes are enough to mark the data as gzip but hold no stream to inflate. Each of the
    // three must end in an error, and not in a partly read world.
    const broken_case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"magic only", bytes.substr(0, 2)},
        {"corrupt", flipped},
    };
    for (const broken_case& c : cases) {
        SCOPED_TRACE(c.name);
        const read_result b = read_vrml_string(c.bytes, "broken.wrl.gz");
        EXPECT_FALSE(b.ok());
        ASSERT_FALSE(b.diagnostics.empty());
        EXPECT_EQ(b.diagnostics.back().severity, diagnostic::error);
    }
}

// Nothing was read, so the message has a file name but no line or column.
TEST_F(VrmlFiles, AMissingFileIsAnError) {
    const read_result r = read_vrml_file(path("absent.wrl"));
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].to_string(), path("absent.wrl") + ": error: cannot open file");
}

// An empty result means that the url names no local file. The table fixes the finer points: a
// fragment is cut off, %20 is decoded but a malformed escape stays as it is, and .. is kept and
// not folded away. A file url may name only localhost as its host, in any case, and a longer name
// that merely starts with it is refused. A relative url under a web base is not local either.
TEST(VrmlUrls, ResolveMapsRelativeUrlsToLocalPaths) {
    struct url_case {
        const char* base;
        const char* url;
        const char* path;
    };
    const url_case cases[] = {
        {"/w/world.wrl", "part.wrl", "/w/part.wrl"},
        {"/w/world.wrl", "sub/x.wrl", "/w/sub/x.wrl"},
        {"/w/world.wrl", "../tex/a.png", "/w/../tex/a.png"},
        {"/w/world.wrl", "/abs/y.wrl", "/abs/y.wrl"},
        {"/w/world.wrl", "lib.wrl#Ball", "/w/lib.wrl"},
        {"/w/world.wrl", "my%20file.wrl", "/w/my file.wrl"},
        {"/w/world.wrl", "bad%zzescape.wrl", "/w/bad%zzescape.wrl"},
        {"/w/world.wrl", "file:part.wrl", "/w/part.wrl"},
        {"/w/world.wrl", "file:///abs/z.wrl", "/abs/z.wrl"},
        {"/w/world.wrl", "file://localhost/abs/z.wrl", "/abs/z.wrl"},
        {"/w/world.wrl", "file://LocalHost/abs/z.wrl", "/abs/z.wrl"},
        {"/w/world.wrl", "file://example.com/abs/z.wrl", ""},
        {"/w/world.wrl", "file://localhost.evil/abs/z.wrl", ""},
        {"world.wrl", "part.wrl", "part.wrl"},
        {"dir/world.wrl", "part.wrl", "dir/part.wrl"},
        {"", "part.wrl", "part.wrl"},
        {"file:///w/world.wrl", "t.png", "/w/t.png"},
        {"/w/world.wrl", "http://example.com/a.wrl", ""},
        {"/w/world.wrl", "https://example.com/a.wrl", ""},
        {"/w/world.wrl", "urn:inet:x", ""},
        {"/w/world.wrl", "ftp://host/a.wrl", ""},
        {"http://example.com/w.wrl", "part.wrl", ""},
        {"/w/world.wrl", "", ""},
        {"/w/world.wrl", "#Only", ""},
    };
    for (const url_case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.url);
        EXPECT_EQ(resolve_url(c.base, c.url), c.path);
    }
}

// The example scenes must stay valid: each loads with no message at all.
TEST(VrmlExamples, AllLoadWithoutMessages) {
    const fs::path examples = fs::path(source_dir()) / ".." / "examples";
    ASSERT_TRUE(fs::is_directory(examples));
    int count = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".wrl") continue;
        SCOPED_TRACE(entry.path().string());
        ++count;
        const read_result r = read_vrml_file(entry.path().string());
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
        EXPECT_FALSE(r.scene->roots.empty());
        // Their texture files are there and decode.
        std::vector<node_ptr> stack(r.scene->roots.begin(), r.scene->roots.end());
        while (!stack.empty()) {
            const node_ptr n = stack.back();
            stack.pop_back();
            // An empty SFNode field holds a null pointer and is pushed like the others, so it is
            // dropped here.
            if (!n) continue;
            if (n->type().name == "ImageTexture") {
                // Every url in the list has to load, although a viewer could make do with the
                // first that works. They are resolved against the scene's own url, not the test's
                // working directory.
                for (const std::string& url : n->get<std::vector<std::string>>("url")) {
                    image img;
                    std::string error;
                    EXPECT_TRUE(load_image_file(resolve_url(r.scene->url, url), img, &error)) << error;
                }
            }
            // Goes through all fields by index instead of naming children or appearance, so
            // textures are found wherever a node can stand. Nodes used twice are visited twice,
            // and the walk ends because the scenes contain no loops.
            for (std::size_t i = 0; i < n->type().fields.size(); ++i) {
                const field_data& v = n->value(static_cast<int>(i));
                if (const node_ptr* one = std::get_if<node_ptr>(&v)) stack.push_back(*one);
                if (const auto* many = std::get_if<std::vector<node_ptr>>(&v))
                    stack.insert(stack.end(), many->begin(), many->end());
            }
        }
    }
    // If the directory held no worlds the loop would check nothing and pass, so a minimum number
    // is required.
    EXPECT_GE(count, 5);
}

}  // namespace
