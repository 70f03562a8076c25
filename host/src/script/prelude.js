// The VRML97 field types as ECMAScript objects. This runs once in every
// script's heap, before the script's own code, as a function of the global
// object and of the host's functions (script/engine.cpp); it returns what
// the host keeps to convert values, out of the script's reach.
//
// Every SF object keeps its numbers in a hidden array `__d`. Changing a
// component marks the object and whatever holds it (an MF array, a field
// of the script) as changed, so that `translation_changed.x = 1` sends the
// eventOut as an assignment does. Assigning a value copies it: an eventOut
// never shares its value with a variable.
(function (g, host) {
    'use strict';
    var define = Object.defineProperty;
    var slot = function (o, k, v) {
        define(o, k, {value: v, writable: true, enumerable: false, configurable: false});
    };
    var constant = function (o, k, v) {
        define(o, k, {value: v, writable: false, enumerable: false, configurable: false});
    };
    // Field objects read through an SFNode that the script changed in
    // place, written back to their nodes at the end of the call (flush).
    var written = [];
    var touch = function (o) {
        while (o) {
            if (o.__node && !o.__changed) written.push(o);
            o.__changed = true;
            o = o.__parent;
        }
    };
    var number = function (v) {
        if (typeof v === 'number') return v;
        if (typeof v === 'boolean' || typeof v === 'string') return Number(v);
        throw new TypeError('a number was expected, not ' + describe(v));
    };
    var describe = function (v) {
        if (v === null) return 'null';
        if (typeof v === 'object' && v.__type) return v.__type;
        return typeof v;
    };
    var types = {};
    var make = {};       // the host's constructors: one function per type, plain arguments
    var coerce = {};     // value -> a fresh value of the type, or a TypeError
    var typeNames = [];  // the names, indexed as the host's field types

    // ---- SF objects of a few numbers ----------------------------------

    var numbers = function (name, keys, defaults, build) {
        var T = function () {
            if (!(this instanceof T)) throw new TypeError(name + ' is a constructor: use new ' + name);
            var d = build ? build.apply(null, arguments) : null;
            if (!d) {
                d = defaults.slice();
                for (var i = 0; i < keys.length && i < arguments.length; ++i)
                    d[i] = number(arguments[i]);
            }
            slot(this, '__d', d);
            slot(this, '__parent', null);
            slot(this, '__changed', false);
        };
        keys.forEach(function (k, i) {
            var access = {
                get: function () { return this.__d[i]; },
                set: function (v) { this.__d[i] = number(v); touch(this); },
                enumerable: false, configurable: false
            };
            define(T.prototype, k, access);
            define(T.prototype, String(i), access);
        });
        constant(T.prototype, '__type', name);
        slot(T.prototype, 'toString', function () { return this.__d.join(' '); });
        types[name] = T;
        make[name] = function () {
            var o = Object.create(T.prototype);
            slot(o, '__d', Array.prototype.slice.call(arguments));
            slot(o, '__parent', null);
            slot(o, '__changed', false);
            return o;
        };
        coerce[name] = function (v) {
            if (!(v instanceof T)) throw new TypeError(name + ' expected, not ' + describe(v));
            return make[name].apply(null, v.__d);
        };
        return T;
    };
    var fresh = function (name, d) { return make[name].apply(null, d); };
    var method = function (T, k, f) { slot(T.prototype, k, f); };
    var need = function (T, v, what) {
        if (!(v instanceof T)) throw new TypeError(what + ' expected, not ' + describe(v));
        return v.__d;
    };

    // SFVec2f and SFVec3f share their arithmetic, written once for n numbers.
    var vectors = function (name, n) {
        var T = numbers(name, ['x', 'y', 'z'].slice(0, n), [0, 0, 0].slice(0, n));
        var zip = function (a, b, f) {
            var r = [];
            for (var i = 0; i < n; ++i) r.push(f(a[i], b[i]));
            return fresh(name, r);
        };
        var scale = function (a, s) {
            return zip(a, a, function (x) { return x * s; });
        };
        method(T, 'add', function (v) { return zip(this.__d, need(T, v, name), function (a, b) { return a + b; }); });
        method(T, 'subtract', function (v) { return zip(this.__d, need(T, v, name), function (a, b) { return a - b; }); });
        method(T, 'multiply', function (s) { return scale(this.__d, number(s)); });
        method(T, 'divide', function (s) { return scale(this.__d, 1 / number(s)); });
        method(T, 'negate', function () { return scale(this.__d, -1); });
        method(T, 'dot', function (v) {
            var b = need(T, v, name), s = 0;
            for (var i = 0; i < n; ++i) s += this.__d[i] * b[i];
            return s;
        });
        method(T, 'length', function () { return Math.sqrt(this.dot(this)); });
        method(T, 'normalize', function () {
            var l = this.length();
            return l > 0 ? scale(this.__d, 1 / l) : scale(this.__d, 0);
        });
        return T;
    };
    var SFVec2f = vectors('SFVec2f', 2);
    var SFVec3f = vectors('SFVec3f', 3);
    var cross = function (a, b) {
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    };
    method(SFVec3f, 'cross', function (v) { return fresh('SFVec3f', cross(this.__d, need(SFVec3f, v, 'SFVec3f'))); });

    // ---- SFColor ------------------------------------------------------

    var SFColor = numbers('SFColor', ['r', 'g', 'b'], [0, 0, 0]);
    // Hue in degrees (0 to 360), saturation and value from 0 to 1.
    var hsv = function (r, g, b) {
        var max = Math.max(r, g, b), min = Math.min(r, g, b), d = max - min, h = 0;
        if (d > 0) {
            if (max === r) h = (g - b) / d;
            else if (max === g) h = 2 + (b - r) / d;
            else h = 4 + (r - g) / d;
            h *= 60;
            if (h < 0) h += 360;
        }
        return [h, max > 0 ? d / max : 0, max];
    };
    var rgb = function (h, s, v) {
        if (s <= 0) return [v, v, v];
        h = ((h % 360) + 360) % 360 / 60;
        var i = Math.floor(h), f = h - i;
        var p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        return [[v, t, p], [q, v, p], [p, v, t], [p, q, v], [t, p, v], [v, p, q]][i % 6];
    };
    method(SFColor, 'setHSV', function (h, s, v) {
        this.__d = rgb(number(h), number(s), number(v));
        touch(this);
    });
    method(SFColor, 'getHSV', function () { return hsv(this.__d[0], this.__d[1], this.__d[2]); });

    // ---- SFRotation ---------------------------------------------------
    // Quaternions (x, y, z, w) for the arithmetic; the field keeps an axis
    // and an angle. multiply(r) turns by r first, then by this rotation.

    var quat = function (d) {
        var l = Math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), s = Math.sin(d[3] / 2);
        if (!(l > 0)) return [0, 0, 0, 1];
        return [d[0] / l * s, d[1] / l * s, d[2] / l * s, Math.cos(d[3] / 2)];
    };
    var axisAngle = function (q) {
        var w = Math.max(-1, Math.min(1, q[3])), s = Math.sqrt(1 - w * w);
        if (!(s > 1e-7)) return [0, 0, 1, 0];
        return [q[0] / s, q[1] / s, q[2] / s, 2 * Math.acos(w)];
    };
    var qmul = function (a, b) {
        return [a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]];
    };
    var unit = function (v) {
        var l = Math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return l > 0 ? [v[0] / l, v[1] / l, v[2] / l] : [0, 0, 0];
    };
    // The rotation that turns direction a into direction b.
    var between = function (a, b) {
        a = unit(a);
        b = unit(b);
        var c = cross(a, b), d = Math.max(-1, Math.min(1, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]));
        var l = Math.sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (l > 1e-7) return [c[0] / l, c[1] / l, c[2] / l, Math.acos(d)];
        if (d > 0) return [0, 0, 1, 0];
        // Opposite directions: any axis at right angles to a.
        var p = Math.abs(a[0]) < 0.9 ? cross(a, [1, 0, 0]) : cross(a, [0, 1, 0]);
        p = unit(p);
        return [p[0], p[1], p[2], Math.PI];
    };
    var SFRotation = numbers('SFRotation', ['x', 'y', 'z', 'angle'], [0, 0, 1, 0], function (a, b) {
        if (a instanceof SFVec3f && b instanceof SFVec3f) return between(a.__d, b.__d);
        if (a instanceof SFVec3f) return [a.__d[0], a.__d[1], a.__d[2], number(b === undefined ? 0 : b)];
        return null;
    });
    var rotate = function (q, v) {
        var r = qmul(qmul(q, [v[0], v[1], v[2], 0]), [-q[0], -q[1], -q[2], q[3]]);
        return [r[0], r[1], r[2]];
    };
    method(SFRotation, 'getAxis', function () { return fresh('SFVec3f', this.__d.slice(0, 3)); });
    method(SFRotation, 'setAxis', function (v) {
        var a = need(SFVec3f, v, 'SFVec3f');
        this.__d[0] = a[0];
        this.__d[1] = a[1];
        this.__d[2] = a[2];
        touch(this);
    });
    method(SFRotation, 'inverse', function () {
        var d = this.__d;
        return fresh('SFRotation', [d[0], d[1], d[2], -d[3]]);
    });
    method(SFRotation, 'multiply', function (r) {
        return fresh('SFRotation', axisAngle(qmul(quat(this.__d), quat(need(SFRotation, r, 'SFRotation')))));
    });
    method(SFRotation, 'multVec', function (v) {
        return fresh('SFVec3f', rotate(quat(this.__d), need(SFVec3f, v, 'SFVec3f')));
    });
    // Spherical, the shorter way round.
    method(SFRotation, 'slerp', function (r, t) {
        var a = quat(this.__d), b = quat(need(SFRotation, r, 'SFRotation'));
        t = number(t);
        var c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        if (c < 0) {
            c = -c;
            b = [-b[0], -b[1], -b[2], -b[3]];
        }
        var k0 = 1 - t, k1 = t;
        if (c < 0.9999) {
            var o = Math.acos(c), s = Math.sin(o);
            k0 = Math.sin((1 - t) * o) / s;
            k1 = Math.sin(t * o) / s;
        }
        return fresh('SFRotation', axisAngle([k0 * a[0] + k1 * b[0], k0 * a[1] + k1 * b[1],
                                              k0 * a[2] + k1 * b[2], k0 * a[3] + k1 * b[3]]));
    });

    // ---- MF arrays ----------------------------------------------------
    // A Proxy on a plain array: element writes and `length` go through the
    // element type's conversion and mark the array changed; reads are the
    // array's own. The host reads the array itself through `__a`.

    var maxLength = 1 << 26;
    // The engine hands traps array indices as numbers or as strings.
    var index = function (k) {
        if (typeof k === 'number') return (k >>> 0) === k ? k : -1;
        if (typeof k !== 'string') return -1;
        var i = Number(k);
        return (i >>> 0) === i && String(i) === k ? i : -1;
    };
    var arrays = function (name, element, blank, methods) {
        var T, traps = {
            get: function (t, k) {
                if (index(k) >= 0) return t[k];
                if (k === 'length') return t.length;
                if (k === '__a') return t;
                if (k === '__parent' || k === '__changed') return t[k];
                return T.prototype[k];
            },
            set: function (t, k, v, self) {
                var i = index(k);
                if (i >= 0) {
                    if (i >= maxLength) throw new RangeError(name + ' index ' + i + ' is too large');
                    while (t.length < i) t.push(blank(self));
                    t[i] = element(v, self);
                    touch(self);
                } else if (k === 'length') {
                    var n = number(v);
                    if (!(n >= 0 && n < maxLength && n === Math.floor(n)))
                        throw new RangeError(name + ' length ' + v + ' is out of range');
                    if (n < t.length) t.length = n;
                    while (t.length < n) t.push(blank(self));
                    touch(self);
                } else if (k === '__parent' || k === '__changed') {
                    t[k] = v;
                } else {
                    throw new TypeError(name + ' has no property ' + String(k));
                }
                return true;
            },
            has: function (t, k) { return index(k) >= 0 ? index(k) < t.length : k in T.prototype; },
            deleteProperty: function () { return false; },
            defineProperty: function () { return false; }
        };
        var wrap = function (items) {
            var t = [];
            Object.setPrototypeOf(t, T.prototype);
            var self = new Proxy(t, traps);
            t.__parent = null;
            t.__changed = false;
            for (var i = 0; i < items.length; ++i) t.push(element(items[i], self));
            return self;
        };
        T = function () {
            if (!(this instanceof T)) throw new TypeError(name + ' is a constructor: use new ' + name);
            return wrap(Array.prototype.slice.call(arguments));
        };
        // The array methods (join, map, indexOf...) work on MF values too.
        T.prototype = Object.create(Array.prototype);
        constant(T.prototype, '__type', name);
        slot(T.prototype, 'toString', function () {
            return '[' + this.__a.map(String).join(', ') + ']';
        });
        for (var m in methods || {}) slot(T.prototype, m, methods[m]);
        types[name] = T;
        make[name] = function (items) { return wrap(items); };
        // A single value where an array goes is an array of one, as
        // worlds often write (`text.string = 'Hello'`).
        coerce[name] = function (v) {
            if (v instanceof T || Array.isArray(v)) return wrap(v instanceof T ? v.__a : v);
            return wrap([v]);
        };
        return T;
    };
    // Elements of object types are copies held by their array.
    var owned = function (name) {
        return function (v, parent) {
            var c = coerce[name](v);
            c.__parent = parent;
            return c;
        };
    };
    var blankOf = function (name) {
        return function (parent) {
            var c = new types[name]();
            c.__parent = parent;
            return c;
        };
    };
    var plain = function (f, z) { return [f, function () { return z; }]; };
    var asNumber = plain(number, 0), asInt = plain(function (v) { return number(v) | 0; }, 0);
    var asString = plain(function (v) { return String(v); }, '');

    // ---- SFNode -------------------------------------------------------
    // A node is a Proxy on the host's handle: its fields, eventIns and
    // eventOuts read and write through the host, which sends the events.

    var SFNode = function (text) {
        if (!(this instanceof SFNode)) throw new TypeError('SFNode is a constructor: use new SFNode');
        var nodes = host.createVrml(String(text));
        if (nodes.length < 1) throw new TypeError('no node in ' + JSON.stringify(String(text)));
        return nodes[0];
    };
    constant(SFNode.prototype, '__type', 'SFNode');
    slot(SFNode.prototype, 'toString', function () { return host.nodeText(this.__h); });
    // A field object read from a node is a copy that remembers where it
    // came from: changing it in place (`node.translation.x = 1`) sets the
    // field as assigning it does. Until the call ends, reading the field
    // again gives that same copy, so that successive changes add up.
    var pendingWrite = function (t, k) {
        for (var i = 0; i < written.length; ++i)
            if (written[i].__node === t && written[i].__field === k) return i;
        return -1;
    };
    var flush = function () {
        var boxes = written;
        written = [];
        for (var i = 0; i < boxes.length; ++i) {
            boxes[i].__changed = false;
            host.nodeSet(boxes[i].__node, boxes[i].__field, boxes[i].value);
        }
    };
    var nodeTraps = {
        get: function (t, k) {
            if (k === '__h') return t;
            if (typeof k !== 'string') return undefined;
            if (k in SFNode.prototype) return SFNode.prototype[k];
            var w = pendingWrite(t, k);
            if (w >= 0) return written[w].value;
            var v = host.nodeGet(t, k);
            if (v !== null && typeof v === 'object' && !isNode(v) && host.nodeWritesBack(t, k))
                v.__parent = {value: v, __changed: false, __parent: null, __node: t, __field: k};
            return v;
        },
        set: function (t, k, v) {
            if (typeof k !== 'string') throw new TypeError('a node field needs a name');
            // An assignment overrides the field's changed copy.
            var w = pendingWrite(t, k);
            if (w >= 0) written.splice(w, 1)[0].__changed = false;
            host.nodeSet(t, k, v);
            return true;
        },
        has: function (t, k) { return typeof k === 'string' && host.nodeHas(t, k); },
        deleteProperty: function () { return false; },
        defineProperty: function () { return false; }
    };
    make.SFNode = function (handle) {
        Object.setPrototypeOf(handle, SFNode.prototype);
        return new Proxy(handle, nodeTraps);
    };
    var isNode = function (v) { return v instanceof SFNode && typeof v.__h === 'object'; };
    coerce.SFNode = function (v) {
        if (v === null || v === undefined || isNode(v)) return v === undefined ? null : v;
        throw new TypeError('SFNode expected, not ' + describe(v));
    };
    types.SFNode = SFNode;

    // ---- SFImage ------------------------------------------------------

    var SFImage = function (x, y, comp, array) {
        if (!(this instanceof SFImage)) throw new TypeError('SFImage is a constructor: use new SFImage');
        x = number(x === undefined ? 0 : x) | 0;
        y = number(y === undefined ? 0 : y) | 0;
        comp = number(comp === undefined ? 0 : comp) | 0;
        if (x < 0 || y < 0 || comp < 0 || comp > 4 || x * y > maxLength)
            throw new RangeError('SFImage ' + x + ' x ' + y + ' with ' + comp + ' components is out of range');
        var pixels = array === undefined ? [] : coerce.MFInt32(array).__a.slice();
        while (pixels.length < x * y) pixels.push(0);
        pixels.length = x * y;
        return make.SFImage(x, y, comp, pixels);
    };
    constant(SFImage.prototype, '__type', 'SFImage');
    ['x', 'y', 'comp'].forEach(function (k) {
        define(SFImage.prototype, k, {get: function () { return this.__d[k]; }, enumerable: false});
    });
    define(SFImage.prototype, 'array', {
        get: function () { return make.MFInt32(this.__d.array); }, enumerable: false
    });
    slot(SFImage.prototype, 'toString', function () {
        var d = this.__d;
        return [d.x, d.y, d.comp].concat(d.array).join(' ');
    });
    make.SFImage = function (x, y, comp, pixels) {
        var o = Object.create(SFImage.prototype);
        slot(o, '__d', {x: x, y: y, comp: comp, array: pixels});
        slot(o, '__parent', null);
        slot(o, '__changed', false);
        return o;
    };
    coerce.SFImage = function (v) {
        if (!(v instanceof SFImage)) throw new TypeError('SFImage expected, not ' + describe(v));
        return make.SFImage(v.__d.x, v.__d.y, v.__d.comp, v.__d.array.slice());
    };
    types.SFImage = SFImage;

    // ---- the plain types and the MF arrays -----------------------------

    coerce.SFBool = function (v) { return Boolean(v); };
    coerce.SFFloat = coerce.SFTime = number;
    coerce.SFInt32 = function (v) { return number(v) | 0; };
    coerce.SFString = function (v) { return String(v); };

    var MFColor = arrays('MFColor', owned('SFColor'), blankOf('SFColor'));
    var MFRotation = arrays('MFRotation', owned('SFRotation'), blankOf('SFRotation'));
    var MFVec2f = arrays('MFVec2f', owned('SFVec2f'), blankOf('SFVec2f'));
    var MFVec3f = arrays('MFVec3f', owned('SFVec3f'), blankOf('SFVec3f'));
    var MFFloat = arrays('MFFloat', asNumber[0], asNumber[1]);
    var MFTime = arrays('MFTime', asNumber[0], asNumber[1]);
    var MFInt32 = arrays('MFInt32', asInt[0], asInt[1]);
    var MFString = arrays('MFString', asString[0], asString[1]);
    var MFNode = arrays('MFNode', function (v) { return coerce.SFNode(v); }, function () { return null; });

    // In the host's order of field types (zendra/node.h).
    typeNames = ['SFBool', 'SFColor', 'SFFloat', 'SFImage', 'SFInt32', 'SFNode', 'SFRotation',
                 'SFString', 'SFTime', 'SFVec2f', 'SFVec3f', 'MFColor', 'MFFloat', 'MFInt32',
                 'MFNode', 'MFRotation', 'MFString', 'MFTime', 'MFVec2f', 'MFVec3f'];

    // ---- VrmlMatrix ---------------------------------------------------
    // Sixteen numbers row by row, row vectors (p' = p M), as the host's
    // matrices; m[i][j] reads row i.

    var VrmlMatrix = function () {
        if (!(this instanceof VrmlMatrix)) throw new TypeError('VrmlMatrix is a constructor: use new VrmlMatrix');
        var d = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
        for (var i = 0; i < 16 && i < arguments.length; ++i) d[i] = number(arguments[i]);
        return matrix(d);
    };
    var matrix = function (d) {
        var o = Object.create(VrmlMatrix.prototype);
        slot(o, '__d', d);
        for (var r = 0; r < 4; ++r) (function (r) {
            var row = {};
            for (var c = 0; c < 4; ++c) (function (c) {
                define(row, String(c), {get: function () { return d[r * 4 + c]; },
                                        set: function (v) { d[r * 4 + c] = number(v); }});
            })(c);
            constant(o, String(r), row);
        })(r);
        return o;
    };
    var mmul = function (a, b) {
        var r = [];
        for (var i = 0; i < 4; ++i)
            for (var j = 0; j < 4; ++j) {
                var s = 0;
                for (var k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
                r.push(s);
            }
        return r;
    };
    var needMatrix = function (m) {
        if (!(m instanceof VrmlMatrix)) throw new TypeError('VrmlMatrix expected, not ' + describe(m));
        return m.__d;
    };
    var rotationMatrix = function (q) {
        var x = q[0], y = q[1], z = q[2], w = q[3];
        return [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                0, 0, 0, 1];
    };
    method(VrmlMatrix, 'setTransform', function (t, r, s, so, c) {
        var T = t ? need(SFVec3f, t, 'SFVec3f') : [0, 0, 0];
        var R = r ? quat(need(SFRotation, r, 'SFRotation')) : [0, 0, 0, 1];
        var S = s ? need(SFVec3f, s, 'SFVec3f') : [1, 1, 1];
        var SO = so ? quat(need(SFRotation, so, 'SFRotation')) : [0, 0, 0, 1];
        var C = c ? need(SFVec3f, c, 'SFVec3f') : [0, 0, 0];
        var tr = function (v) { return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, v[0], v[1], v[2], 1]; };
        var sc = [S[0], 0, 0, 0, 0, S[1], 0, 0, 0, 0, S[2], 0, 0, 0, 0, 1];
        var inv = [-SO[0], -SO[1], -SO[2], SO[3]];
        // p' = p (-C)(-SO) S SO R C T, the order a Transform applies.
        var m = tr([-C[0], -C[1], -C[2]]);
        [rotationMatrix(inv), sc, rotationMatrix(SO), rotationMatrix(R), tr(C), tr(T)].forEach(function (n) {
            m = mmul(m, n);
        });
        for (var i = 0; i < 16; ++i) this.__d[i] = m[i];
    });
    method(VrmlMatrix, 'getTransform', function (t, r, s) {
        var d = this.__d;
        var len = function (i) { return Math.sqrt(d[i] * d[i] + d[i + 1] * d[i + 1] + d[i + 2] * d[i + 2]); };
        var S = [len(0), len(4), len(8)];
        if (t) { t.x = d[12]; t.y = d[13]; t.z = d[14]; }
        if (s) { s.x = S[0]; s.y = S[1]; s.z = S[2]; }
        if (r) {
            var m = function (i, j) { return S[i] > 0 ? d[i * 4 + j] / S[i] : 0; };
            var w = Math.sqrt(Math.max(0, 1 + m(0, 0) + m(1, 1) + m(2, 2))) / 2, q;
            if (w > 1e-4) q = [(m(1, 2) - m(2, 1)) / (4 * w), (m(2, 0) - m(0, 2)) / (4 * w), (m(0, 1) - m(1, 0)) / (4 * w), w];
            else {
                var x = Math.sqrt(Math.max(0, 1 + m(0, 0) - m(1, 1) - m(2, 2))) / 2;
                var y = Math.sqrt(Math.max(0, 1 - m(0, 0) + m(1, 1) - m(2, 2))) / 2;
                var z = Math.sqrt(Math.max(0, 1 - m(0, 0) - m(1, 1) + m(2, 2))) / 2;
                q = [x, (m(0, 1) + m(1, 0)) >= 0 ? y : -y, (m(0, 2) + m(2, 0)) >= 0 ? z : -z, 0];
            }
            var a = axisAngle(q);
            r.x = a[0]; r.y = a[1]; r.z = a[2]; r.angle = a[3];
        }
    });
    method(VrmlMatrix, 'transpose', function () {
        var d = this.__d, r = [];
        for (var i = 0; i < 4; ++i) for (var j = 0; j < 4; ++j) r.push(d[j * 4 + i]);
        return matrix(r);
    });
    method(VrmlMatrix, 'inverse', function () {
        var m = this.__d.slice(), r = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
        for (var c = 0; c < 4; ++c) {
            var p = c;
            for (var i = c + 1; i < 4; ++i) if (Math.abs(m[i * 4 + c]) > Math.abs(m[p * 4 + c])) p = i;
            if (Math.abs(m[p * 4 + c]) < 1e-12) return matrix([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
            for (var j = 0; j < 4; ++j) {
                var a = m[c * 4 + j]; m[c * 4 + j] = m[p * 4 + j]; m[p * 4 + j] = a;
                a = r[c * 4 + j]; r[c * 4 + j] = r[p * 4 + j]; r[p * 4 + j] = a;
            }
            var f = m[c * 4 + c];
            for (j = 0; j < 4; ++j) { m[c * 4 + j] /= f; r[c * 4 + j] /= f; }
            for (i = 0; i < 4; ++i) if (i !== c) {
                var g2 = m[i * 4 + c];
                for (j = 0; j < 4; ++j) { m[i * 4 + j] -= g2 * m[c * 4 + j]; r[i * 4 + j] -= g2 * r[c * 4 + j]; }
            }
        }
        return matrix(r);
    });
    method(VrmlMatrix, 'multLeft', function (m) { return matrix(mmul(needMatrix(m), this.__d)); });
    method(VrmlMatrix, 'multRight', function (m) { return matrix(mmul(this.__d, needMatrix(m))); });
    method(VrmlMatrix, 'multVecMatrix', function (v) {
        var p = need(SFVec3f, v, 'SFVec3f'), d = this.__d, r = [0, 0, 0, 0];
        for (var j = 0; j < 4; ++j) r[j] = p[0] * d[j] + p[1] * d[4 + j] + p[2] * d[8 + j] + d[12 + j];
        return fresh('SFVec3f', r[3] ? [r[0] / r[3], r[1] / r[3], r[2] / r[3]] : [r[0], r[1], r[2]]);
    });
    method(VrmlMatrix, 'multMatrixVec', function (v) {
        var p = need(SFVec3f, v, 'SFVec3f'), d = this.__d, r = [0, 0, 0, 0];
        for (var i = 0; i < 4; ++i) r[i] = d[i * 4] * p[0] + d[i * 4 + 1] * p[1] + d[i * 4 + 2] * p[2] + d[i * 4 + 3];
        return fresh('SFVec3f', r[3] ? [r[0] / r[3], r[1] / r[3], r[2] / r[3]] : [r[0], r[1], r[2]]);
    });
    slot(VrmlMatrix.prototype, 'toString', function () { return this.__d.join(' '); });
    constant(VrmlMatrix.prototype, '__type', 'VrmlMatrix');

    // ---- the Browser object --------------------------------------------

    var args = function (a) { return Array.prototype.slice.call(a).map(String).join(' '); };
    var strings = function (v, what) {
        if (typeof v === 'string') return [v];
        try {
            return coerce.MFString(v).__a.slice();
        } catch (e) {
            throw new TypeError(what + ': MFString expected, not ' + describe(v));
        }
    };
    var nodeArg = function (v, what) {
        if (!isNode(v)) throw new TypeError(what + ': SFNode expected, not ' + describe(v));
        return v.__h;
    };
    var Browser = {};
    var api = {
        getName: function () { return host.name(); },
        getVersion: function () { return host.version(); },
        getCurrentSpeed: function () { return host.speed(); },
        getCurrentFrameRate: function () { return host.frameRate(); },
        getWorldURL: function () { return host.worldURL(); },
        replaceWorld: function (nodes) {
            host.replaceWorld(coerce.MFNode(nodes).__a.filter(isNode).map(function (n) { return n.__h; }));
        },
        createVrmlFromString: function (text) { return make.MFNode(host.createVrml(String(text))); },
        createVrmlFromURL: function (url, node, event) {
            host.createVrmlFromURL(strings(url, 'createVrmlFromURL'), nodeArg(node, 'createVrmlFromURL'), String(event));
        },
        addRoute: function (from, out, to, into) {
            host.route(true, nodeArg(from, 'addRoute'), String(out), nodeArg(to, 'addRoute'), String(into));
        },
        deleteRoute: function (from, out, to, into) {
            host.route(false, nodeArg(from, 'deleteRoute'), String(out), nodeArg(to, 'deleteRoute'), String(into));
        },
        loadURL: function (url, parameter) {
            host.loadURL(strings(url, 'loadURL'), parameter === undefined ? [] : strings(parameter, 'loadURL'));
        },
        setDescription: function (text) { host.setDescription(String(text)); },
        // Each call prints a line of its own, as other browsers do.
        print: function () { host.print(args(arguments), true); },
        println: function () { host.print(args(arguments), true); }
    };
    for (var k in api) constant(Browser, k, api[k]);
    Object.freeze(Browser);

    // ---- the script's globals ------------------------------------------

    var globals = {
        SFColor: SFColor, SFVec2f: SFVec2f, SFVec3f: SFVec3f, SFRotation: SFRotation,
        SFImage: SFImage, SFNode: SFNode, MFColor: MFColor, MFFloat: MFFloat, MFInt32: MFInt32,
        MFNode: MFNode, MFRotation: MFRotation, MFString: MFString, MFTime: MFTime,
        MFVec2f: MFVec2f, MFVec3f: MFVec3f, VrmlMatrix: VrmlMatrix, Browser: Browser,
        print: api.println, println: api.println, TRUE: true, FALSE: false
    };
    // Writable, so that a script may declare its own `print`; the host
    // keeps its own references to the constructors.
    for (k in globals) define(g, k, {value: globals[k], writable: true, enumerable: false, configurable: true});
    for (k in types) Object.freeze(types[k].prototype);
    Object.freeze(VrmlMatrix.prototype);

    // A field or eventOut of the script: a global whose assignments
    // convert to the field's type and mark it changed.
    var declare = function (name, type, value) {
        var c = coerce[type];
        var box = {value: value, __changed: false, __parent: null};
        if (value !== null && typeof value === 'object' && !isNode(value)) value.__parent = box;
        define(g, name, {
            get: function () { return box.value; },
            set: function (v) {
                var x = c(v);
                if (x !== null && typeof x === 'object' && !isNode(x)) x.__parent = box;
                box.value = x;
                box.__changed = true;
            },
            enumerable: true, configurable: false
        });
        return box;
    };

    return {make: make, coerce: coerce, types: typeNames, declare: declare, isNode: isNode, flush: flush};
})
