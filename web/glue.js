// The glue between the itemkeys module and the files the user chose: one
// run of the tool, as a command would run, in a fresh instance of the
// module (the tool's state is static).  The same file serves the page's
// worker and the tests under node, which pass their own files.
//
// A file is {name, size, read(pos, n)}, and may have open() and close():
// read returns a Uint8Array of the n bytes at pos (fewer only at the end).
// A file may have readInto(pos, bytes) instead of read, which fills the
// Uint8Array bytes from pos on (less only at the end) and returns the
// count.  Any of them throws when the file cannot be read; what it throws
// may carry the system's error number in errno (as node's errors do), and
// anything else counts as an input/output error.  A name is found as the
// tool finds one on POSIX systems: the exact name, else the one name of
// its folder (the part up to its last "/", as it stands) equal to it
// ignoring ASCII case; several such and none exact is an error of its own.
// A file {name, folder: true} is a folder, and so is the part before a "/"
// in a file's name: --compare finds the other copy's files there.
'use strict';

const itemkeysGlue = (() => {
  // Error numbers, those of src/sys_bare.h.
  const ENOENT = 2, EIO = 5, EBADF = 9, ENOTDIR = 20, EINVAL = 22;
  // The error number that the exception E stands for.
  const errorNumber = (e) =>
    (e && typeof e.errno === 'number' && e.errno !== 0 ? Math.abs(e.errno) : EIO);
  const AMBIGUOUS = -1;
  const STDOUT = 1, STDERR = 2;

  const asciiLower = (s) => s.replace(/[A-Z]+/g, (m) => m.toLowerCase());

  // The index in NAMES (strings) of the file the tool would open for NAME:
  // {index}, or {error: ENOENT} or {error: AMBIGUOUS}.
  function findFile(names, name) {
    const exact = names.indexOf(name);
    if (exact >= 0) return {index: exact};
    const cut = name.lastIndexOf('/') + 1;
    const folder = name.slice(0, cut), lower = asciiLower(name.slice(cut));
    const matches = [];
    names.forEach((n, i) => {
      if (n.length === name.length && n.startsWith(folder) && n.lastIndexOf('/') + 1 === cut &&
          asciiLower(n.slice(cut)) === lower) matches.push(i);
    });
    if (matches.length === 1) return {index: matches[0]};
    return {error: matches.length > 1 ? AMBIGUOUS : ENOENT};
  }

  // Whether FILE exists: false only when its open() fails with ENOENT.
  // One that opens is closed again.
  function exists(file) {
    if (!file.open) return true;
    try {
      file.open();
    } catch (e) {
      return errorNumber(e) !== ENOENT;
    }
    try {
      if (file.close) file.close();
    } catch (e) {
      // It opened: it exists.
    }
    return true;
  }

  // The NUL-ended string at P in MEMORY, as bytes 0 to 255.
  function cString(memory, p) {
    const bytes = new Uint8Array(memory.buffer);
    let s = '';
    for (; bytes[p] !== 0; ++p) s += String.fromCharCode(bytes[p]);
    return s;
  }

  // The names the tool reads, in its order: the fourteen key files, then
  // TEST.TXT.  MODULE is the compiled module.
  function expectedNames(module) {
    const instance = new WebAssembly.Instance(module, {env: refusingEnv()});
    const names = [];
    for (let i = 1; i < 15; ++i) {
      names.push('KEY.' + cString(instance.exports.memory, instance.exports.wasm_scale_name(i)));
    }
    names.push('TEST.TXT');
    return names;
  }

  function refusingEnv() {
    const refuse = () => { throw new Error('no files here'); };
    return {open: refuse, read: refuse, seek: refuse, write: refuse, close: refuse,
      folder: refuse};
  }

  // Runs the tool once with the command-line arguments ARGS (the program's
  // name first) over FILES.  SINK takes {out(bytes), err(bytes),
  // progress(bytesRead)}; the bytes are a view of the module's memory,
  // good only during the call (copy what is kept), and out and err may
  // throw as a file may.  Returns the exit status.
  function run(module, files, args, sink) {
    const open = new Map();   // handle -> {file, pos}
    let nextHandle = 3;
    let bytesRead = 0;
    let memory;
    // A fresh view at each use: growing the memory detaches old views.
    const view = (p, n) => new Uint8Array(memory.buffer, p, n);
    const setErr = (p, err) => { new DataView(memory.buffer).setInt32(p, err, true); };
    const env = {
      // A file that matches the name ignoring case but does not exist (a
      // link to no file) is no candidate, as on POSIX systems.
      open(namePtr, errPtr) {
        const name = cString(memory, namePtr);
        const lower = asciiLower(name);
        const left =
          files.filter((f) => !f.folder && (asciiLower(f.name) !== lower || exists(f)));
        const found = findFile(left.map((f) => f.name), name);
        if (found.error !== undefined) { setErr(errPtr, found.error); return -1; }
        const file = left[found.index];
        try {
          if (file.open) file.open();
        } catch (e) {
          setErr(errPtr, errorNumber(e));
          return -1;
        }
        const bytes = view(namePtr, name.length);
        for (let i = 0; i < name.length; ++i) bytes[i] = file.name.charCodeAt(i);
        open.set(nextHandle, {file, pos: 0, end: 0});
        return nextHandle++;
      },
      read(h, buf, n, errPtr) {
        const f = open.get(h);
        if (!f) { setErr(errPtr, EBADF); return -1; }
        let got;
        try {
          if (f.file.readInto) {
            got = f.file.readInto(f.pos, view(buf, n));
          } else {
            const bytes = f.file.read(f.pos, n);
            view(buf, bytes.length).set(bytes);
            got = bytes.length;
          }
        } catch (e) {
          setErr(errPtr, errorNumber(e));
          return -1;
        }
        f.pos += got;
        // Bytes read again (whitespace the tool reads twice) are not new.
        if (f.pos > f.end) {
          bytesRead += f.pos - f.end;
          f.end = f.pos;
        }
        if (sink.progress) sink.progress(bytesRead);
        return got;
      },
      // A chosen file is a File or bytes in memory: it can always seek.
      seek(h, offset, errPtr) {
        const f = open.get(h);
        if (!f) { setErr(errPtr, EBADF); return 0; }
        if (!(offset >= 0 && Number.isInteger(offset))) { setErr(errPtr, EINVAL); return 0; }
        f.pos = offset;
        return 1;
      },
      write(h, buf, n, errPtr) {
        if (h !== STDOUT && h !== STDERR) { setErr(errPtr, EBADF); return 0; }
        try {
          (h === STDOUT ? sink.out : sink.err)(view(buf, n));
        } catch (e) {
          setErr(errPtr, errorNumber(e));
          return 0;
        }
        return 1;
      },
      folder(pathPtr, errPtr) {
        const path = cString(memory, pathPtr);
        const within = path.endsWith('/') ? path : path + '/';
        const inside = (f) => (f.folder && f.name === path) || f.name.startsWith(within);
        if (files.some(inside)) return 1;
        setErr(errPtr, files.some((f) => f.name === path) ? ENOTDIR : ENOENT);
        return 0;
      },
      close(h, errPtr) {
        if (h === STDOUT || h === STDERR) return 1;
        const f = open.get(h);
        if (!f) { setErr(errPtr, EBADF); return 0; }
        open.delete(h);
        try {
          if (f.file.close) f.file.close();
        } catch (e) {
          setErr(errPtr, errorNumber(e));
          return 0;
        }
        return 1;
      },
    };
    const instance = new WebAssembly.Instance(module, {env});
    memory = instance.exports.memory;
    const argBytes = view(instance.exports.wasm_args(), 256);
    let at = 0;
    for (const arg of args) {
      for (let i = 0; i < arg.length && at < 255; ++i) argBytes[at++] = arg.charCodeAt(i);
      if (at < 255) argBytes[at++] = 0;
    }
    return instance.exports.wasm_main(args.length) & 0xff;
  }

  return {findFile, expectedNames, run, ENOENT, AMBIGUOUS};
})();

if (typeof module !== 'undefined') module.exports = itemkeysGlue;
