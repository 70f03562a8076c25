// zendra-render's command line, parsed without running anything: what
// each option sets, what is refused and why, and the options' meaning
// together.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "headless/render_options.h"

namespace {

using zendra::headless::background_mode;
using zendra::headless::image_format;
using zendra::headless::parse_render_options;
using zendra::headless::render_options;
using zendra::headless::view_preset;

// Parses into a fresh record and hands it back, so each call starts from the defaults. The check
// is an EXPECT because gtest's fatal ASSERT macros can't be used in a function that returns a
// value: after a refusal the test records the message with its arguments and goes on with whatever
// the parser had filled in by then.
render_options parsed(const std::vector<std::string>& args) {
    render_options o;
    const std::string problem = parse_render_options(args, o);
    EXPECT_EQ(problem, "") << testing::PrintToString(args);
    return o;
}

// Works through groups of options, each parsed on its own. The record `none`, from an empty
// command line, holds the defaults and is read again further down, beside the options for time,
// timeout and progress.
TEST(RenderOptions, EachOptionSetsItsField) {
    const render_options none = parsed({});
    EXPECT_TRUE(none.batch.scenes.empty());
    EXPECT_EQ(none.batch.settings.output_path, "zendra.png");
    EXPECT_EQ(none.batch.settings.width, 640u);
    EXPECT_EQ(none.batch.jobs, 1u);
    EXPECT_EQ(none.batch.settings.background, background_mode::scene);
    EXPECT_FALSE(none.batch.settings.headlight.has_value());

    // Values are given both ways here, joined with an equals sign (`--size=32x16`) and as the next
    // argument (`--quality 75`). The JPEG output name also matters later: it is why this record is
    // expected to carry no warning about `--quality`.
    const render_options o = parsed({"a.wrl", "-o", "out.jpg", "--size=32x16", "--viewpoint", "2",
                                     "--view", "iso", "--z-up", "--background", "0.5,0,1",
                                     "--headlight", "off", "--quality", "75", "--frames", "3"});
    const auto& r = o.batch.settings;
    EXPECT_EQ(o.batch.scenes, std::vector<std::string>{"a.wrl"});
    EXPECT_EQ(r.output_path, "out.jpg");
    EXPECT_EQ(r.width, 32u);
    EXPECT_EQ(r.height, 16u);
    EXPECT_EQ(r.viewpoint, "2");
    EXPECT_EQ(r.view.preset, view_preset::iso);
    EXPECT_TRUE(r.view.z_up);
    EXPECT_EQ(r.background, background_mode::colour);
    EXPECT_FLOAT_EQ(r.background_colour.r, 0.5f);
    EXPECT_FLOAT_EQ(r.background_colour.b, 1.0f);
    // The headlight has three states: not mentioned, on and off. An empty optional does not
    // compare equal to false, so this passes only if "off" was really stored; `none` above covers
    // the unset state.
    EXPECT_EQ(r.headlight, false);
    EXPECT_EQ(r.quality, 75);
    EXPECT_EQ(r.frames, 3);

    const render_options d =
        parsed({"a.wrl", "--dir", "1,-2.5,0", "--up=0,0,1", "--compare", "ref.png",
                "--threshold", "3", "--background", "transparent"});
    // Fatal, because the next line dereferences the optional and an empty one there would be
    // undefined behaviour.
    ASSERT_TRUE(d.batch.settings.view.dir.has_value());
    EXPECT_FLOAT_EQ(d.batch.settings.view.dir->y, -2.5f);
    EXPECT_FLOAT_EQ(d.batch.settings.view.up->z, 1.0f);
    EXPECT_TRUE(parsed({"a.wrl", "--view-all"}).batch.settings.view.view_all);
    EXPECT_EQ(d.batch.settings.compare_path, "ref.png");
    // A comparison without -o writes no image.
    EXPECT_FALSE(d.batch.settings.write_image);
    // Naming an output with `-o` brings the image back beside the comparison.
    EXPECT_TRUE(parsed({"--compare", "r.png", "-o", "x.png"}).batch.settings.write_image);
    const render_options compared = parsed({"a.wrl", "b.wrl", "--compare", "refs/"});
    EXPECT_FALSE(compared.batch.settings.write_image);
    // Although no image is written, output_for still gives the scene an image name, and
    // reference_for uses that name to pick the file: p/a.wrl becomes an image called a.png, which
    // is looked up as refs/a.png.
    EXPECT_EQ(zendra::headless::reference_for(
                  compared.batch, zendra::headless::output_for(compared.batch, "p/a.wrl")),
              "refs/a.png");
    EXPECT_EQ(d.batch.settings.compare_tolerance, 3);
    EXPECT_EQ(d.batch.settings.background, background_mode::transparent);

    const render_options b =
        parsed({"a.wrl", "b.wrl.gz", "-j", "4", "--out-dir", "thumbs", "--format", "jpeg"});
    EXPECT_EQ(b.batch.scenes.size(), 2u);
    EXPECT_EQ(b.batch.jobs, 4u);
    EXPECT_EQ(b.batch.format, image_format::jpeg);
    // Both endings of b.wrl.gz go, as does its folder, and the format supplies the new ending:
    // `jpeg` is written as .jpg. The scene passed in need not be one of the batch's own, as
    // "parts/b.wrl.gz" is not.
    EXPECT_EQ(zendra::headless::output_for(b.batch, "parts/b.wrl.gz"), "thumbs/b.jpg");
    const render_options p = parsed({"x/a.wrl", "y/b.wrl", "-o", "img/{name}-top.png"});
    EXPECT_EQ(zendra::headless::output_for(p.batch, "x/a.wrl"), "img/a-top.png");
    // With no scene name to fill in, {name} becomes "demo".
    EXPECT_EQ(zendra::headless::output_for(p.batch, ""), "img/demo-top.png");
    // The result is dropped on purpose, since the check sits inside parsed(). The same two scenes
    // with `--out-dir d` are refused in the table at the end, as both would be d/a.png.
    parsed({"x/a.wrl", "y/a.wrl", "-o", "img/{path}.png"});  // one name, two paths

    // Several views: one image each, named by {view} or NAME-VIEW.
    const render_options v = parsed({"a.wrl", "--view", "top,iso,front", "--out-dir", "d"});
    EXPECT_EQ(v.batch.views,
              (std::vector<view_preset>{view_preset::top, view_preset::iso, view_preset::front}));
    EXPECT_EQ(zendra::headless::output_for(v.batch, "p/a.wrl", "iso"), "d/a-iso.png");
    const render_options one = parsed({"a.wrl", "--view", "left", "-o", "{name}-{view}.jpg"});
    // A single view is kept in the settings' preset and leaves the list of views empty; only the
    // list of three above fills it. Code that asks which views were chosen has to look at both.
    EXPECT_TRUE(one.batch.views.empty());
    EXPECT_EQ(one.batch.settings.view.preset, view_preset::left);

    // World time, and a sequence of frames from it.
    EXPECT_FALSE(none.batch.settings.timed);
    const render_options t = parsed({"a.wrl", "--time", "2.5", "--frames", "4", "--step=0.5"});
    EXPECT_TRUE(t.batch.settings.timed);
    EXPECT_EQ(t.batch.settings.time, 2.5);
    EXPECT_EQ(t.batch.settings.step, 0.5);
    // Zero is the lowest time shown to be accepted: -1 is among the refusals below.
    EXPECT_EQ(parsed({"--time", "0"}).batch.settings.time, 0.0);

    // Batch habits: a time limit, progress forced, or errors only.
    const render_options habits = parsed({"a.wrl", "b.wrl", "--out-dir", "d", "--timeout", "2.5",
                                          "--progress"});
    EXPECT_EQ(habits.batch.timeout, 2.5);
    EXPECT_EQ(habits.batch.progress, zendra::headless::progress_mode::always);
    // 0.0 is what the field holds when no `--timeout` was given. It can't be asked for by hand, as
    // `--timeout 0` is refused.
    EXPECT_EQ(none.batch.timeout, 0.0);
    EXPECT_EQ(none.batch.progress, zendra::headless::progress_mode::automatic);
    // Quiet wins over progress in either order, so the outcome must not depend on which option the
    // parser meets last. Quiet is also stored twice, for the batch and for the settings, and both
    // have to agree.
    for (const auto& args : {std::vector<std::string>{"--quiet", "--progress"},
                             std::vector<std::string>{"--progress", "-q"}}) {
        const render_options q = parsed(args);
        EXPECT_TRUE(q.batch.quiet);
        EXPECT_TRUE(q.batch.settings.quiet);
        EXPECT_EQ(q.batch.progress, zendra::headless::progress_mode::never);
    }

    // Options that do nothing together are warned of, once.
    EXPECT_TRUE(o.warnings.empty());
    // The first case names no output, so the default zendra.png makes it a PNG. The second has two
    // scenes and must still give one warning, not one for each. The count is a fatal check because
    // the line after it reads element 0.
    for (const auto& args : {std::vector<std::string>{"--quality", "50"},
                             std::vector<std::string>{"a.wrl", "b.x3d", "--out-dir", "d",
                                                      "--quality", "50"}}) {
        const render_options png = parsed(args);
        ASSERT_EQ(png.warnings.size(), 1u) << testing::PrintToString(args);
        EXPECT_NE(png.warnings[0].find("--quality"), std::string::npos);
    }
    EXPECT_TRUE(parsed({"--quality", "50", "--out-dir", "d", "--format", "jpg"}).warnings.empty());

    // A directory of references: each image against the one of its name.
    const render_options refs =
        parsed({"p/a.wrl", "b.wrl", "--out-dir", "out", "--compare", "refs/", "--threshold", "2"});
    // Only the image's file name counts: its folder "out" is replaced by "refs".
    EXPECT_EQ(zendra::headless::reference_for(refs.batch, "out/a.png"), "refs/a.png");
    // A reference that is a single file is returned as it stands, whatever the image is called.
    EXPECT_EQ(zendra::headless::reference_for(parsed({"--compare", "r.png"}).batch, "x.png"),
              "r.png");
}

TEST(RenderOptions, FileListsAddTheirScenesOneALine) {
    const std::string list = testing::TempDir() + "render_options_list.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the parser opens the list. The text holds the awkward cases: a CRLF ending, an empty line,
    // leading spaces and a last line without a newline.
    std::ofstream(list) << "x/a.wrl\r\n\nb.x3d\n  spaced name.wrl\nlast.wrl";
    const render_options o = parsed({"first.wrl", "--files-from", list, "--out-dir", "d"});
    // The carriage return is stripped and the empty line skipped, but leading spaces stay, as they
    // may belong to a file name. Scenes keep the order of the command line, then that of the list.
    EXPECT_EQ(o.batch.scenes, (std::vector<std::string>{"first.wrl", "x/a.wrl", "b.x3d",
                                                        "  spaced name.wrl", "last.wrl"}));
    std::remove(list.c_str());
}

TEST(RenderOptions, HelpAndVersionStopTheParse) {
    for (const char* flag : {"--help", "-h", "--version"}) {
        render_options o;
        // The unknown option after the flag would be refused if it were reached, so an empty
        // problem proves that the parse stopped at the flag.
        EXPECT_EQ(parse_render_options({"--size", "3x3", flag, "--no-such-option"}, o), "");
        EXPECT_TRUE(o.help || o.version) << flag;
    }
    // Every option of the table is in the help.
    const std::string help = zendra::headless::render_help_text();
    // The two spaces put before each name below match the start of an entry, so a mention after a
    // single space in running text doesn't count.
    for (const char* name :
         {"-o", "--out-dir", "--format", "--size", "--viewpoint", "--view-all", "--view", "--dir",
          "--up", "--z-up", "--background", "--headlight", "--quality", "--jobs", "--compare",
          "--threshold", "--frames", "--time", "--step", "--version", "--help"})
        EXPECT_NE(help.find(std::string("  ") + name), std::string::npos) << name;
}

TEST(RenderOptions, BadArgumentsAreRefusedWithTheirReason) {
    // One command line and a piece of the message it must give. The piece must not be empty: an
    // empty string is found in every text, so such a case would pass even if the arguments were
    // accepted.
    struct refused {
        std::vector<std::string> args;
        const char* reason_part;
    };
    // Each case should break one rule only, so options that need a partner get one: `--threshold
    // 256` comes with `--compare`, and `--step 0` with `--time` and `--frames`, or the missing
    // partner could be reported instead of the number. The parallel cases differ in sign, and one
    // also in length (0,-1,0 against 0,2,0), so comparing the vectors for equality would not catch
    // them.
    const refused cases[] = {
        {{"--colour", "red"}, "'--colour'"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "-5x480"}, "-5x480"},
        {{"--size", "3x4px"}, "3x4px"},
        {{"--size", "99999x2"}, "99999x2"},
        {{"--view", "sideways"}, "sideways"},
        {{"--view", "top,,iso"}, "unknown view ''"},
        {{"--view", "top,top", "--out-dir", "d"}, "'top' given twice"},
        {{"--view", "top,iso"}, "{view}"},
        {{"--view", "top,iso", "-o", "-"}, "standard output"},
        {{"--view", "top,iso", "--out-dir", "d", "--compare", "r.png"}, "a directory of references"},
        {{"--dir", "1,2"}, "'1,2'"},
        {{"--dir", "0,0,0"}, "0,0,0"},
        {{"--dir", "1,nan,0"}, "1,nan,0"},
        {{"--background", "1,1,2"}, "1,1,2"},
        {{"--background", "white"}, "white"},
        {{"--headlight", "yes"}, "yes"},
        {{"--quality", "0"}, "quality '0'"},
        {{"--quality", "101"}, "101"},
        {{"--jobs", "0"}, "job count '0'"},
        {{"--threshold", "256", "--compare", "r.png"}, "256"},
        {{"--frames", "-3"}, "-3"},
        {{"--time", "-1"}, "time '-1'"},
        {{"--time", "nan"}, "nan"},
        {{"--time", "1e400"}, "1e400"},
        {{"--time", "2s"}, "2s"},
        {{"--time", "1", "--frames", "2", "--step", "0"}, "step '0'"},
        {{"--step", "1"}, "--step needs --time and --frames"},
        {{"--time", "1", "--step", "1"}, "--step needs --time and --frames"},
        {{"--time", "1", "--frames", "2", "-o", "-"}, "sequence of frames"},
        {{"--z-up=yes"}, "takes no value"},
        {{"-o", "x.gif"}, "x.gif"},
        {{"-o", "noextension"}, "noextension"},
        {{"a.wrl", "b.wrl"}, "2 scenes need --out-dir"},
        {{"a.wrl", "b.wrl", "-o", "-"}, "{name}"},
        {{"a.wrl", "-o", "-", "b.wrl", "-o", "{name}.png", "--out-dir", "d"},
         "either -o or --out-dir"},
        {{"x/a.wrl", "y/a.wrl", "--out-dir", "d"},
         "d/a.png: -o 'DIR/{path}.png' names images by their directories too"},
        {{"--format", "jpg"}, "--format goes with"},
        {{"--format", "tiff", "--out-dir", "d"}, "tiff"},
        {{"--up", "0,1,0"}, "--up goes with --dir"},
        {{"--view", "top", "--dir", "0,-1,0"}, "either --view or --dir"},
        {{"a.wrl", "b.wrl", "--out-dir", "d", "--compare", "r.png"}, "a directory of references"},
        {{"--compare", "refs/", "-o", "-"}, "images with names"},
        {{"--threshold", "2"}, "--threshold goes with --compare"},
        {{"-o", "x.jpg", "--background", "transparent"}, "JPEG"},
        {{""}, "empty scene file name"},
        {{"--dir", "0,-1,0", "--up", "0,2,0"}, "--up 0,2,0 is parallel to --dir 0,-1,0"},
        {{"--dir", "1,1,0", "--up", "-1,-1,0"}, "--up -1,-1,0 is parallel to --dir 1,1,0"},
        {{"--view-all", "--view", "top"}, "either --view-all or --view"},
        {{"--dir", "1,0,0", "--view-all"}, "either --view-all or --dir"},
        {{"--time", "1", "--frames", "3", "--compare", "r.png"}, "not a sequence of frames"},
        {{"--timeout", "0"}, "timeout '0'"},
        {{"--timeout", "soon"}, "timeout 'soon'"},
        {{"--files-from", "/no/such/list"}, "cannot read file list /no/such/list"},
        {{"a.wrl", "a.wrl", "--out-dir", "d"}, "would both be written to d/a.png"},
    };
    // Each case gets its own record, so nothing set by one command line reaches the next. Accepted
    // arguments give an empty problem, in which no piece is found, and so fail here too.
    for (const refused& c : cases) {
        render_options o;
        const std::string problem = parse_render_options(c.args, o);
        EXPECT_NE(problem.find(c.reason_part), std::string::npos)
            << testing::PrintToString(c.args) << " gave: " << problem;
    }
}

}  // namespace
