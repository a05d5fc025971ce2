// The page's worker: compiles the module once, then runs the tool for each
// set of files the page sends, so that the page never waits on a run.
// Files are read a block at a time, as the tool asks, with FileReaderSync
// on a slice; the listing leaves as Blob parts (itemkeysGlue.Collector).
// Follows glue.js in the worker's source; the page puts the module, in
// base64, in place of the word below.
'use strict';

const itemkeysModule = (() => {
  const text = atob('@MODULE@');
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return new WebAssembly.Module(bytes);
})();

// The tool reads a file in blocks of this size.
const blockSize = 256 * 1024;

// FILE (a File) as the glue reads a file, its first block FIRST (an
// ArrayBuffer, read ahead) served from memory: a read through
// FileReaderSync takes a millisecond or more, so fifteen small files read
// one after the other would take most of the time of a run.
function readable(file, first) {
  const reader = new FileReaderSync();
  const ahead = new Uint8Array(first);
  return {
    name: file.name,
    size: file.size,
    read(pos, n) {
      if (pos === 0 && (n <= ahead.length || ahead.length === file.size)) return ahead.subarray(0, n);
      return new Uint8Array(reader.readAsArrayBuffer(file.slice(pos, pos + n)));
    },
  };
}

// Files of a tiny set of inputs made here, for a first run that readies
// the module's code before the user's files come.
function warmUpFiles(names) {
  const text = (name) => new TextEncoder().encode(name === 'TEST.TXT' ? '1. An item\r\n' : '1. T\r\n');
  return names.map((name) => {
    const bytes = text(name);
    return {name, size: bytes.length, read: (pos, n) => bytes.subarray(pos, pos + n)};
  });
}

// Runs the tool with ARGS over FILES: its status, its messages as text,
// and its standard output collected.
function runOnce(files, args, onProgress) {
  const out = new itemkeysGlue.Collector();
  const err = [];
  const status = itemkeysGlue.run(itemkeysModule, files, args, {
    out: (bytes) => out.add(bytes),
    err: (bytes) => err.push(...bytes),
    progress: onProgress,
  });
  return {status, messages: String.fromCharCode(...err), output: out.finish('text/plain')};
}

self.onmessage = async (event) => {
  const chosen = event.data.files;
  const firstBlocks = await Promise.all(chosen.map((f) => f.slice(0, blockSize).arrayBuffer().catch(() => new ArrayBuffer(0))));
  const files = chosen.map((f, i) => readable(f, firstBlocks[i]));
  // The listing reads the files once and the check once more: the bar
  // counts both, in steps of a hundredth.
  const total = 2 * files.reduce((sum, f) => sum + f.size, 0);
  let next = 0;
  const progress = (before) => (read) => {
    if (before + read >= next) {
      self.postMessage({type: 'progress', read: before + read, total});
      next = before + read + total / 100;
    }
  };
  const listing = runOnce(files, ['itemkeys'], progress(0));
  self.postMessage({type: 'listing', listing});
  let check = null;
  if (event.data.check && listing.status === 0) check = runOnce(files, ['itemkeys', '--check'], progress(total / 2));
  self.postMessage({type: 'done', check});
};

{
  const names = itemkeysGlue.expectedNames(itemkeysModule);
  runOnce(warmUpFiles(names), ['itemkeys'], null);
  self.postMessage({type: 'ready', names});
}
