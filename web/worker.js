// The page's worker: compiles the module once, then for each set of files
// the page sends runs the tool three times, as a user would at a command
// line, and sends back what the page shows:
//   - the listing (Blob parts, with its first bytes and its status)
//   - the findings of --check, parsed, each with the text of its line
//   - the key sheet of --scales, parsed
// Follows glue.js in the worker's source; the page puts the module,
// deflated and in base64, in place of the word at the end.
'use strict';

// The module, compiled once the worker starts.
let itemkeysModule = null;

// Each file's first bytes, read ahead for all files at once: a read
// through FileReaderSync takes a millisecond or more, so fifteen small
// files read one after the other would take most of a run.  Beyond them a
// file is read a window at a time, which a run allocates only when a file
// is larger than its first bytes.  The window's size is measured with
// tests/web/page_bench.mjs: on a 100 MiB TEST.TXT, 16 MiB takes 0.75 of
// the time of 4 MiB, and 32 MiB little less.
const aheadSize = 256 * 1024;
const windowSize = 16 * 1024 * 1024;
// The listing leaves in Blob parts of this size; the first part is small,
// so that a small listing needs no large buffer.
const partSize = 4 * 1024 * 1024;
const firstPartSize = 64 * 1024;
// The most bytes of the listing the page shows, of findings it lists, and
// of a line's text it shows beside a finding.
const previewSize = 256 * 1024;
const shownFindings = 500;
const shownLine = 200;

// Text for BYTES: UTF-8 where they are, else the Windows code page that DOS
// files mostly read right in.
function decode(bytes) {
  try {
    return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}

// FILE (a File) as the glue reads a file, its first bytes FIRST (an
// ArrayBuffer) served from memory.  A read that fails because the file
// changed on disk since it was chosen marks the result's changed.
function readable(file, first) {
  const ahead = new Uint8Array(first);
  let window = null;
  let windowPos = 0;
  const result = {
    name: file.name,
    size: file.size,
    changed: false,
    readInto(pos, bytes) {
      let got = 0;
      while (got < bytes.length && pos + got < file.size) {
        const at = pos + got;
        let from, start;
        if (at < ahead.length) {
          from = ahead;
          start = at;
        } else {
          if (!window || at < windowPos || at >= windowPos + window.length) {
            try {
              const slice = file.slice(at, at + windowSize);
              window = new Uint8Array(new FileReaderSync().readAsArrayBuffer(slice));
            } catch (e) {
              if (e.name === 'NotReadableError') result.changed = true;
              throw e;
            }
            windowPos = at;
            if (window.length === 0) break;
          }
          from = window;
          start = at - windowPos;
        }
        const n = Math.min(bytes.length - got, from.length - start);
        bytes.set(from.subarray(start, start + n), got);
        got += n;
      }
      return got;
    },
    close() { window = null; },
  };
  return result;
}

// Files of a tiny set of inputs made here, for a first run that readies
// the module's code before the user's files come.
function warmUpFiles(names) {
  const text = (name) =>
    new TextEncoder().encode(name === 'TEST.TXT' ? '1. An item\r\n' : '1. T\r\n');
  return names.map((name) => {
    const bytes = text(name);
    return {name, size: bytes.length, read: (pos, n) => bytes.subarray(pos, pos + n)};
  });
}

// Collects the listing without holding it in the JS heap: bytes gather in
// a buffer, each full buffer becomes a Blob part; the first previewSize
// bytes are kept as well.
class Collector {
  constructor() {
    this.parts = [];
    this.buffer = null;
    this.length = 0;
    this.size = 0;
    this.preview = [];
    this.previewLength = 0;
  }

  add(bytes) {
    this.size += bytes.length;
    if (this.previewLength < previewSize) {
      const part = bytes.slice(0, previewSize - this.previewLength);
      this.preview.push(part);
      this.previewLength += part.length;
    }
    for (let at = 0; at < bytes.length;) {
      if (!this.buffer) this.buffer = new Uint8Array(this.parts.length ? partSize : firstPartSize);
      const n = Math.min(bytes.length - at, this.buffer.length - this.length);
      this.buffer.set(bytes.subarray(at, at + n), this.length);
      this.length += n;
      at += n;
      if (this.length === this.buffer.length) this.flush();
    }
  }

  flush() {
    if (this.length > 0) this.parts.push(new Blob([this.buffer.subarray(0, this.length)]));
    if (this.buffer && this.buffer.length < partSize) this.buffer = null;
    this.length = 0;
  }

  // The whole output as one Blob, its size, and its first bytes as text
  // (CRs dropped) with their count.
  finish() {
    this.flush();
    this.buffer = null;
    const preview = new Uint8Array(this.previewLength);
    let at = 0;
    for (const part of this.preview) { preview.set(part, at); at += part.length; }
    const text = decode(preview).replace(/\r/g, '');
    const blob = new Blob(this.parts, {type: 'text/plain'});
    return {blob, size: this.size, text, shown: preview.length};
  }
}

// Calls ONLINE with the bytes of each line (LF dropped) of the output that
// add gets in pieces.
function lineSplitter(onLine) {
  let carry = null;
  return {
    add(bytes) {
      let at = 0;
      for (let lf; (lf = bytes.indexOf(10, at)) >= 0; at = lf + 1) {
        let line = bytes.subarray(at, lf);
        if (carry) {
          const whole = new Uint8Array(carry.length + line.length);
          whole.set(carry);
          whole.set(line, carry.length);
          line = whole;
          carry = null;
        }
        onLine(line);
      }
      if (at < bytes.length) {
        const rest = bytes.subarray(at);
        if (carry) {
          const whole = new Uint8Array(carry.length + rest.length);
          whole.set(carry);
          whole.set(rest, carry.length);
          carry = whole;
        } else {
          carry = rest.slice();
        }
      }
    },
    finish() { if (carry) onLine(carry); carry = null; },
  };
}

const latin1 = new TextDecoder('latin1');

// The findings of --check, from its lines "NAME:LINE: SEVERITY: MESSAGE"
// and "NAME: SEVERITY: MESSAGE" (ASCII: the check escapes other bytes):
// every finding counted by file and severity, the first shownFindings kept
// whole.  A line without a severity counts as an error.  Once those are
// kept, a piece whose last line is of the file of the line before holds
// that file's lines alone (a file's findings come together): there only
// the word after the line number is looked at, in place.
function findingsParser() {
  // {name, counts: {error, warning, note}, findings: [{line, severity, message}]}
  const files = [];
  const counts = {error: 0, warning: 0, note: 0};
  let shown = 0;
  let file = null;
  let name = null;      // file.name's bytes, and ":"
  let carry = null;
  const count = (severity, n) => {
    counts[severity] += n;
    file.counts[severity] += n;
  };
  const parseLine = (bytes) => {
    const line = latin1.decode(bytes);
    const colon = line.indexOf(':');
    if (colon < 0) return;
    if (!file || line.slice(0, colon) !== file.name) {
      file = {name: line.slice(0, colon), counts: {error: 0, warning: 0, note: 0}, findings: []};
      files.push(file);
      name = bytes.slice(0, colon + 1);
    }
    const m = /^:(?:(\d+):)? (?:(error|warning|note): )?/.exec(line.slice(colon, colon + 32));
    const severity = m && m[2] ? m[2] : 'error';
    count(severity, 1);
    if (shown < shownFindings) {
      const message = line.slice(colon + (m ? m[0].length : 1));
      file.findings.push({line: m && m[1] ? Number(m[1]) : 0, severity, message});
      ++shown;
    }
  };
  const ofFile = (bytes, at) => {
    for (let i = 0; i < name.length; ++i) if (bytes[at + i] !== name[i]) return false;
    return true;
  };
  // Counts the lines of BYTES from AT to END, all of the file being read.
  const countInPlace = (bytes, at, end) => {
    let errors = 0, warnings = 0, notes = 0;
    for (let lf; at < end; at = lf + 1) {
      lf = bytes.indexOf(10, at);
      let p = at + name.length;
      while (bytes[p] >= 48 && bytes[p] <= 57) ++p;
      if (bytes[p] === 58) ++p;
      const c = bytes[p + 1];
      if (c === 119 && bytes[p + 8] === 58) ++warnings;
      else if (c === 110 && bytes[p + 5] === 58) ++notes;
      else ++errors;
    }
    count('error', errors);
    count('warning', warnings);
    count('note', notes);
  };
  const add = (bytes) => {
    let at = 0;
    if (carry) {
      const lf = bytes.indexOf(10);
      const rest = bytes.subarray(0, lf < 0 ? bytes.length : lf);
      const whole = new Uint8Array(carry.length + rest.length);
      whole.set(carry);
      whole.set(rest, carry.length);
      if (lf < 0) { carry = whole; return; }
      carry = null;
      parseLine(whole);
      at = lf + 1;
    }
    const end = bytes.lastIndexOf(10) + 1;
    if (end > at && shown >= shownFindings && ofFile(bytes, bytes.lastIndexOf(10, end - 2) + 1)) {
      countInPlace(bytes, at, end);
    } else {
      for (let lf; at < end; at = lf + 1) {
        lf = bytes.indexOf(10, at);
        parseLine(bytes.subarray(at, lf));
      }
    }
    if (end < bytes.length && end >= at) carry = bytes.slice(end);
  };
  return {
    add,
    finish() {
      if (carry) parseLine(carry);
      const total = counts.error + counts.warning + counts.note;
      return {files, counts, total, shown};
    },
  };
}

// The key sheet of --scales, from its blocks: for each scale its counts
// and its lists (T, F, other, not listed), each list's entries as one
// string.
function parseScales(text) {
  const scales = [];
  let list = null;
  for (const line of text.split(/\r?\n/)) {
    const head = /^(\S+): (\d+) T, (\d+) F, (\d+) other(?:, \d+ not listed)?$/.exec(line);
    if (head) {
      scales.push({name: head[1], t: +head[2], f: +head[3], other: +head[4], lists: []});
      list = null;
    } else if (line.startsWith('    ') && list) {
      list.items += ' ' + line.trim();
    } else if (/^ {2}\S/.test(line) && scales.length) {
      const colon = line.indexOf(': ');
      list = {label: line.slice(2, colon), items: line.slice(colon + 2)};
      scales[scales.length - 1].lists.push(list);
    }
  }
  return scales;
}

// Runs the tool with ARGS over FILES, its standard output to OUT (add
// bytes): its status and its messages as text.
function runOnce(files, args, out, onProgress) {
  const decoder = new TextDecoder();
  let messages = '';
  const status = itemkeysGlue.run(itemkeysModule, files, args, {
    out: (bytes) => out.add(bytes),
    err: (bytes) => { messages += decoder.decode(bytes, {stream: true}); },
    progress: onProgress,
  });
  return {status, messages: messages + decoder.decode()};
}

// Puts into each finding of FINDINGS that has a line its line's text, read
// from FILES: one pass per file, up to its last such line.
function addLineTexts(findings, files) {
  const names = files.map((f) => f.name);
  for (const group of findings.files) {
    const wanted = group.findings.filter((f) => f.line > 0);
    const found = itemkeysGlue.findFile(names, group.name);
    if (wanted.length === 0 || found.index === undefined) continue;
    const file = files[found.index];
    const last = wanted[wanted.length - 1].line;
    const texts = new Map(wanted.map((f) => [f.line, null]));
    let lineNumber = 1;
    const splitter = lineSplitter((bytes) => {
      if (texts.has(lineNumber)) texts.set(lineNumber, bytes.slice(0, shownLine + 4));
      ++lineNumber;
    });
    const block = new Uint8Array(Math.min(windowSize, Math.max(file.size, 1)));
    try {
      for (let pos = 0; lineNumber <= last && pos < file.size;) {
        const got = file.readInto(pos, block);
        if (got === 0) break;
        splitter.add(block.subarray(0, got));
        pos += got;
      }
      splitter.finish();
    } catch {
      continue;   // the check has read it: a failure now leaves the texts out
    } finally {
      file.close();
    }
    for (const f of wanted) {
      let bytes = texts.get(f.line);
      if (!bytes) continue;
      if (f.line === 1 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
        bytes = bytes.subarray(3);
      }
      // Cut before a UTF-8 sequence that would not fit; control bytes but
      // the tab shown by their pictures (Ctrl-Z as ␚).
      const end = bytes[bytes.length - 1] === 13 ? bytes.length - 1 : bytes.length;
      let cut = Math.min(end, shownLine);
      if (cut < end) while (cut > 0 && (bytes[cut] & 0xc0) === 0x80) --cut;
      f.text = decode(bytes.subarray(0, cut)).replace(/[\x00-\x08\x0a-\x1f\x7f]/g,
        (c) => String.fromCharCode(c === '\x7f' ? 0x2421 : 0x2400 + c.charCodeAt(0))) +
        (cut < end ? '…' : '');
    }
  }
}

self.onmessage = async (event) => {
  const chosen = event.data.files;
  const names = chosen.map((f) => f.name);
  const used = new Map();   // index in chosen -> the name it is read for
  self.postMessage({type: 'names', found: expected.map((name) => {
    const found = itemkeysGlue.findFile(names, name);
    if (found.index !== undefined) {
      used.set(found.index, name);
      return {name, as: names[found.index]};
    }
    if (found.error === itemkeysGlue.AMBIGUOUS) {
      const several = names.filter((n) => itemkeysGlue.findFile([n], name).index !== undefined);
      return {name, several};
    }
    return {name};
  })});
  // Other files of a folder are never read.
  const firstBlocks = await Promise.all(chosen.map((f, i) =>
    (used.has(i) ? f.slice(0, aheadSize).arrayBuffer().catch(() => null) : null)));
  const files = chosen.map((f, i) => readable(f, firstBlocks[i] || new ArrayBuffer(0)));
  // The listing reads every file, the check every file once more, the key
  // sheet the key files: the bar counts all three, in steps of a hundredth.
  let all = 0, keys = 0;
  for (const [i, name] of used) {
    all += chosen[i].size;
    if (name !== 'TEST.TXT') keys += chosen[i].size;
  }
  const total = 2 * all + keys;
  let next = 0;
  const progress = (before) => (read) => {
    if (before + read >= next) {
      self.postMessage({type: 'progress', read: before + read, total});
      next = before + read + total / 100;
    }
  };
  const out = new Collector();
  const listing = runOnce(files, ['itemkeys'], out, progress(0));
  listing.output = out.finish();
  const parser = findingsParser();
  const check = runOnce(files, ['itemkeys', '--check'], parser, progress(all));
  check.findings = parser.finish();
  addLineTexts(check.findings, files);
  let text = '';
  const sheet = {add: (bytes) => { text += latin1.decode(bytes); }};
  const scales = runOnce(files, ['itemkeys', '--scales'], sheet, progress(2 * all));
  scales.scales = scales.status === 0 ? parseScales(text) : [];
  const changed = files.filter((f) => f.changed).map((f) => f.name);
  self.postMessage({type: 'done', listing, check, scales, changed});
};

let expected = null;
(async () => {
  const text = atob('@MODULE@');
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  itemkeysModule = await WebAssembly.compile(await new Response(inflated).arrayBuffer());
  expected = itemkeysGlue.expectedNames(itemkeysModule);
  runOnce(warmUpFiles(expected), ['itemkeys'], {add() {}}, null);
  self.postMessage({type: 'ready', names: expected});
})();
