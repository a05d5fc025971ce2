#!/usr/bin/env node
// Runs the page's module as a command, under node, through the page's own
// glue: the files are those of the current directory (and of the folder
// after --compare), standard output and standard error are the process's.
// For the tests and the benchmark:
//
//   node web/node_run.js build-web/itemkeys.wasm [ARGUMENT...]
//
// exits with the tool's status.  Errors of the system reach the tool with
// their numbers, as the POSIX layer would see them.
'use strict';

const fs = require('node:fs');
const glue = require('./glue.js');

// The file NAME (a path from the current directory), opened when the tool opens it
// and read straight into the module's memory.
function diskFile(name) {
  let fd = -1;
  return {
    name,
    size: 0,
    open() { fd = fs.openSync(name, 'r'); },
    readInto(pos, bytes) {
      let got = 0;
      while (got < bytes.length) {
        let k;
        try {
          k = fs.readSync(fd, bytes, got, bytes.length - got, pos + got);
        } catch (e) {
          if (e.code === 'EINTR' || e.code === 'EAGAIN') continue;
          throw e;
        }
        if (k === 0) break;
        got += k;
      }
      return got;
    },
    close() { fs.closeSync(fd); },
  };
}

// Writes BYTES whole to the descriptor FD.
function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length;) {
    try {
      at += fs.writeSync(fd, bytes, at, bytes.length - at);
    } catch (e) {
      if (e.code !== 'EINTR' && e.code !== 'EAGAIN') throw e;
    }
  }
}

const [modulePath, ...args] = process.argv.slice(2);
const compiled = new WebAssembly.Module(fs.readFileSync(modulePath));
const files = fs.readdirSync('.').map(diskFile);
// The folder after --compare, and its files, named as the tool names them;
// a file there is listed under its name, which then is no folder.
args.forEach((arg, i) => {
  const dir = args[i + 1];
  const stat = arg === '--compare' && dir ? fs.statSync(dir, {throwIfNoEntry: false}) : undefined;
  if (stat && !stat.isDirectory()) files.push(diskFile(dir));
  if (!stat?.isDirectory()) return;
  files.push({name: dir, folder: true});
  const within = dir.endsWith('/') ? dir : dir + '/';
  for (const name of fs.readdirSync(dir)) files.push(diskFile(within + name));
});
// The file after --score, when it is not among those of the current
// directory.
args.forEach((arg, i) => {
  const file = args[i + 1];
  if (arg === '--score' && file && file.includes('/')) files.push(diskFile(file));
});
process.exitCode = glue.run(compiled, files, ['itemkeys', ...args], {
  out: (bytes) => writeAll(1, bytes),
  err: (bytes) => writeAll(2, bytes),
});
