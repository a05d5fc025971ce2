// The page's worker: compiles the module once, then for each set of files
// the page sends runs the tool three times (four with another copy), as a
// user would at a command line, and sends back what the page shows:
//   - the listing (a Blob, its size, its first bytes as text, its status)
//   - the findings of --check --json by file, each with its line as it
//     stands in the file
//   - the key sheet of --scales --json, a row per scale, a scale whose
//     key file could not be read marked as such
//   - what kept each file from being read, from the tool's messages, and
//     what to do about it in the page's words (the choice's, as the page
//     describes it, come with the files)
//   - with another copy of the files, the differences of --compare --json
// It holds the last files' first bytes: another copy is compared, and
// answer sheets are scored (--score), with the files as the check read them.
// Follows glue.js in the worker's source; the page's first message gives
// it the module's bytes.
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
// The most bytes of the listing the page shows, of findings it lists, of
// a line's characters it shows beside a finding, and of a file's first
// characters beside a finding on the whole file.
const previewSize = 256 * 1024;
const shownFindings = 500;
const shownLine = 200;
const shownStart = 80;
// The most answer sheets whose scores the page shows.
const shownSheets = 20;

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

// A file of BYTES named NAME, as the glue reads one.
const memoryFile = (name, bytes) =>
  ({name, size: bytes.length, read: (pos, n) => bytes.subarray(pos, pos + n)});

// Files of a tiny set of inputs made here, for a first run that readies
// the module's code before the user's files come.
const warmUpFiles = (names) => names.map((name) =>
  memoryFile(name, new TextEncoder().encode(name === 'TEST.TXT' ? '1. An item\r\n' : '1. T\r\n')));

// Collects the listing without holding it in the JS heap: bytes gather in
// a buffer, each full buffer becomes a Blob part; the first previewSize
// bytes are kept as well.
class Collector {
  constructor() {
    this.parts = [];
    this.buffer = null;
    this.length = 0;
    this.size = 0;
    this.lines = 0;
    this.preview = [];
    this.previewLength = 0;
  }

  add(bytes) {
    this.size += bytes.length;
    for (let at = 0; (at = bytes.indexOf(10, at) + 1) > 0;) ++this.lines;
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
    return {blob, size: this.size, text, shown: preview.length, lines: this.lines};
  }
}

// The findings of --check --json, given in pieces: every one counted by
// file and severity, the first shownFindings kept as the check wrote them.
// The lines are ASCII (the check escapes other bytes), so that any piece
// decodes alone.
function findingsReader() {
  const files = [];   // {name, counts, findings}, in the check's order
  const counts = {error: 0, warning: 0, note: 0};
  let shown = 0;
  let file = null;
  let rest = '';
  const take = (f) => {
    if (!file || file.name !== f.file) {
      file = {name: f.file, counts: {error: 0, warning: 0, note: 0}, findings: []};
      files.push(file);
    }
    ++counts[f.severity];
    ++file.counts[f.severity];
    if (shown < shownFindings) {
      file.findings.push(f);
      ++shown;
    }
  };
  const ascii = new TextDecoder();
  return {
    add(bytes) {
      const text = rest + ascii.decode(bytes);
      let at = 0;
      for (let lf; (lf = text.indexOf('\n', at)) >= 0; at = lf + 1) {
        take(JSON.parse(text.slice(at, lf)));
      }
      rest = text.slice(at);
    },
    finish() {
      if (rest.trim()) take(JSON.parse(rest));
      return {files, counts, total: counts.error + counts.warning + counts.note, shown};
    },
  };
}

// The bytes of finding F's text as the check's JSON gives them: UTF-8, or
// in text_hex when they are not.
const bytesOf = (f) => (f.text_hex
  ? Uint8Array.from(f.text_hex.match(/../g), (h) => parseInt(h, 16))
  : new TextEncoder().encode(f.text));

// BYTES as the page shows them beside a finding, control bytes kept: at
// most MAX characters, "…" after a cut; a byte order mark dropped if BOM,
// a last CR (the end of a Windows line) if LINE.
function shownText(bytes, max, {bom = false, line = true} = {}) {
  if (bom && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    bytes = bytes.subarray(3);
  }
  let end = bytes.length;
  if (line && bytes[end - 1] === 13) --end;
  // Bytes beyond any MAX characters are cut before a UTF-8 sequence.
  let cut = Math.min(end, 4 * max);
  if (cut < end) while (cut > 0 && (bytes[cut] & 0xc0) === 0x80) --cut;
  const chars = Array.from(decode(bytes.subarray(0, cut)));
  return chars.length > max || cut < end ? chars.slice(0, max).join('') + '…' : chars.join('');
}

// Puts into each finding kept of FINDINGS the text of its line as it
// stands in its file, read again from FILES: one pass per file, up to its
// last such line; into a finding on a file whose lines end in CR alone,
// the file's start.  Where a file cannot be read again, the check's text
// of the line stays.
function addLineTexts(findings, files) {
  const names = files.map((f) => f.name);
  const room = 4 * shownLine + 4;   // bytes of a line kept: its shownLine characters, and a CR
  for (const group of findings.files) {
    for (const f of group.findings) {
      if (f.text !== null) f.text = shownText(bytesOf(f), shownLine);
    }
    const found = itemkeysGlue.findFile(names, group.name);
    if (found.index === undefined) continue;
    const file = files[found.index];
    const texts = new Map(group.findings.filter((f) => f.line).map((f) => [f.line, null]));
    const last = Math.max(0, ...texts.keys());
    const whole = group.findings.some((f) => f.rule === 'cr_only');
    if (!last && !whole) continue;
    const block = new Uint8Array(Math.min(windowSize, Math.max(file.size, room)));
    let start = null;
    try {
      let line = 1;
      for (let pos = 0; (line <= last || (whole && !start)) && pos < file.size;) {
        const got = file.readInto(pos, block);
        if (got === 0) break;
        if (!start) start = block.slice(0, Math.min(got, 4 * shownStart));
        const data = block.subarray(0, got);
        for (let at = 0; at < got && line <= last;) {
          const lf = data.indexOf(10, at);
          const end = lf < 0 ? got : lf;
          if (texts.has(line)) {
            const had = texts.get(line) || new Uint8Array(0);
            const piece = data.subarray(at, Math.min(end, at + room - had.length));
            const joined = new Uint8Array(had.length + piece.length);
            joined.set(had);
            joined.set(piece, had.length);
            texts.set(line, joined);
          }
          if (lf < 0) break;
          ++line;
          at = lf + 1;
        }
        pos += got;
      }
    } catch {
      continue;   // the check has read it: a failure now leaves the check's texts
    } finally {
      file.close();
    }
    for (const f of group.findings) {
      const bytes = texts.get(f.line);
      if (bytes) f.text = shownText(bytes, shownLine, {bom: f.line === 1});
      if (f.rule === 'cr_only' && start) {
        f.text = shownText(start, shownStart, {bom: true, line: false});
      }
    }
  }
}

// Runs the tool with ARGS over FILES, its standard output to OUT (add
// bytes): its status and its messages as lines.
function runOnce(files, args, out, onProgress) {
  const decoder = new TextDecoder();
  let messages = '';
  const status = itemkeysGlue.run(itemkeysModule, files, args, {
    out: (bytes) => out.add(bytes),
    err: (bytes) => { messages += decoder.decode(bytes, {stream: true}); },
    progress: onProgress,
  });
  return {status, messages: (messages + decoder.decode()).split(/\r?\n/).filter(Boolean)};
}

// What kept files from being read, from the tool's MESSAGES (lines
// "itemkeys: NAME: REASON"), by the name the tool reads (EXPECTED): a Map
// of name to {name, why, several}, why one of missing, several, changed
// (on disk, since it was chosen), utf16 and unreadable.  FILES are those
// read, CHOSEN the names chosen.  A line of no file goes to OTHERS.
function problemsOf(messages, expected, files, chosen, problems, others) {
  for (const line of messages) {
    const m = /^itemkeys: (.+?): (.*)$/.exec(line);
    const name = m && expected.find((n) => itemkeysGlue.findFile([m[1]], n).index !== undefined);
    if (!name) {
      if (!others.includes(line)) others.push(line);
      continue;
    }
    if (problems.has(name)) continue;
    const reason = m[2];
    const file = files.find((f) => f.name === m[1]);
    const several = chosen.filter((n) => itemkeysGlue.findFile([n], name).index !== undefined);
    const why = reason === 'No such file or directory' ? 'missing'
      : reason === 'several files match ignoring case' ? 'several'
        : file && file.changed ? 'changed'
          : reason.startsWith('UTF-16') ? 'utf16' : 'unreadable';
    problems.set(name, why === 'several' ? {name, why, several} : {name, why});
  }
}

// Numbers as 25,343; N ONE or MANY; "A", "A and B", "A, B and C".
const number = new Intl.NumberFormat('en').format;
const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;
const lists = new Intl.ListFormat('en-GB');
const words = (list) => lists.format(list);

// What to do about the files of PROBLEMS, in the page's words, for the
// files of CHOICE (as the page describes a choice: kind, input, fresh,
// listed, folder); its what, if any, names them ("other copy").  The page
// shows the sentence as it stands.
function whatToDo(problems, choice) {
  const folder = choice.kind === 'folder';
  // The step after a fix in a file, and after a file added.
  const fixed = choice.fresh ? 'press Check again'
    : `choose the ${choice.what || (folder ? 'folder' : 'files')} again`;
  const added = choice.listed ? 'press Check again' : fixed;
  const button = choice.what ? '“Compare with another copy…”'
    : `“Choose the ${choice.input === 'folder' ? 'folder' : 'files'} again”`;
  // A sentence on the names of WHY: TEXT's {one|many} agree with them.
  const sentence = (why, text) => {
    const names = problems.filter((p) => p.why === why).map((p) => p.name);
    const one = names.length === 1;
    return names.length ? [`${words(names)} ` +
      `${text.replace(/\{([^|}]*)\|([^}]*)\}/g, (m, a, b) => (one ? a : b))}.`] : [];
  };
  if (problems.filter((p) => p.why === 'missing').length === 15 && folder && !choice.what) {
    return `The folder${choice.folder ? ` “${choice.folder}”` : ''} holds none of the ` +
      'fifteen files: choose the folder that holds KEY.F to KEY.L and TEST.TXT.';
  }
  return [
    ...sentence('missing', folder ? `{is|are} not in the folder: add {it|them}, then ${added}`
      : '{is|are} not among the files chosen: choose {it|them} with the others; if {it is|' +
        'they are} lost, copy {it|them} from another copy of the files first'),
    ...sentence('folder', '{is a folder|are folders}, not {a file|files}: put the key ' +
      `{file|files} of {that name|those names} in {its|their} place, then ${added}`),
    ...problems.filter((p) => p.why === 'several').map((p) => 'Several files are named ' +
      `${p.name}, in different cases (${words(p.several)}): keep one, then ${fixed}.`),
    ...sentence('utf16', '{is|are} saved as UTF-16 text, which cannot be read: save {it|them} ' +
      `again with another encoding (in Notepad: Save as, then Encoding), then ${fixed}`),
    ...sentence('unreadable', `could not be read: ${fixed}`),
    ...sentence('changed', choice.fresh ? 'changed while {it was|they were} read: ' + fixed
      : '{was|were} changed after {it was|they were} chosen, and this browser reads the new ' +
        `{version|versions} only when {it is|they are} chosen again: press ${button}`),
  ].join(' ');
}

// The key sheet of --scales --json over FILES, with an empty file in place
// of each key file of PROBLEMS: a row per scale, {scale, T, F, other,
// not_listed}, with the problem of a scale whose file was not read.
function keySheet(files, problems, progress) {
  const standIns = [...problems.keys()].filter((name) => name !== 'TEST.TXT');
  const sheet = files.filter((f) => !standIns.includes(f.name))
    .concat(standIns.map((name) => memoryFile(name, new Uint8Array(0))));
  let text = '';
  const ascii = new TextDecoder();
  const run = runOnce(sheet, ['itemkeys', '--scales', '--json'], {
    add: (bytes) => { text += ascii.decode(bytes); },
  }, progress);
  const rows = run.status === 0 ? text.split('\n').filter((l) => l.trim()).map((l) => {
    const row = JSON.parse(l);
    const problem = problems.get('KEY.' + row.scale);
    return problem ? {scale: row.scale, problem} : row;
  }) : [];
  return {status: run.status, messages: run.messages, rows};
}

// The files of the last set chosen: {chosen (Files), names, used (index
// in chosen -> the name it is read for), first (their first bytes)}.
let held = null;

// Holds the files CHOSEN: their first bytes read, those of the names the
// tool reads (other files of a folder are never read).
async function hold(chosen) {
  const names = chosen.map((f) => f.name);
  const used = new Map();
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
  const first = await Promise.all(chosen.map((f, i) =>
    (used.has(i) ? f.slice(0, aheadSize).arrayBuffer().catch(() => null) : null)));
  return {chosen, names, used, first};
}

self.onmessage = async (event) => {
  if (event.data.module) {
    await compile(event.data.module);
    return;
  }
  if (event.data.sheets) {
    self.postMessage({type: 'scored', ...await score(event.data.sheets)});
    return;
  }
  if (event.data.files) held = await hold(event.data.files);
  const {chosen, names, used} = held;
  const files = heldFiles();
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
  const reader = findingsReader();
  const checked = runOnce(files, ['itemkeys', '--check', '--json'], reader, progress(all));
  const check = {status: checked.status, ...reader.finish()};
  addLineTexts(check, files);
  // A copy of each file whose text a Ctrl-Z ends early, without its Ctrl-Z
  // bytes but one that ends it, from its first bytes if they are all of it.
  for (const group of check.files) {
    const i = itemkeysGlue.findFile(names, group.name).index;
    if (i === undefined || chosen[i].size > aheadSize || !held.first[i] ||
        !group.findings.some((f) => /^ctrl_z/.test(f.rule))) continue;
    const bytes = new Uint8Array(held.first[i]);
    group.clean = new Blob([bytes.filter((b, at) => b !== 26 || at === bytes.length - 1)]);
  }
  const problems = new Map();
  const others = [];
  for (const run of [listing, checked]) {
    problemsOf(run.messages, expected, files, names, problems, others);
  }
  const sheet = keySheet(files, problems, progress(2 * all));
  problemsOf(sheet.messages, expected, files, names, problems, others);
  const compare = event.data.other &&
    await compareWith(event.data.other, files, names, problems, others);
  // A name missing that is a folder's in the folder chosen.
  const choice = {dirs: [], ...event.data.choice};
  const dirs = choice.dirs.map((d) => d.toUpperCase());
  const told = expected.filter((n) => problems.has(n)).map((n) => problems.get(n)).map((p) =>
    (p.why === 'missing' && dirs.includes(p.name.toUpperCase()) ? {...p, why: 'folder'} : p));
  self.postMessage({type: 'done', listing: {status: listing.status, ...out.finish()}, check,
    scales: sheet.rows, messages: others, compare, problems: told,
    todo: whatToDo(told, choice)});
};

// The held files, as the glue reads them.
const heldFiles = () =>
  held.chosen.map((f, i) => readable(f, held.first[i] || new ArrayBuffer(0)));

// The findings that a run writes to standard error as FILE:LINE: SEVERITY:
// MESSAGE, given in pieces: counted by severity, the first shownFindings
// kept; other lines kept apart, in others.
function messageReader() {
  const decoder = new TextDecoder();
  const counts = {error: 0, warning: 0, note: 0};
  const kept = [];
  const others = [];
  let rest = '';
  const take = (line) => {
    const m = /^[^:]+:(\d+): (error|warning|note): (.*)$/.exec(line);
    if (!m) {
      if (line) others.push(line);
    } else if (++counts[m[2]] && kept.length < shownFindings) {
      kept.push({line: Number(m[1]), severity: m[2], message: m[3], text: null});
    }
  };
  return {
    add(bytes) {
      const lines = (rest + decoder.decode(bytes, {stream: true})).split(/\r?\n/);
      rest = lines.pop();
      lines.forEach(take);
    },
    finish() {
      take(rest + decoder.decode());
      return {counts, findings: kept, others};
    },
  };
}

// The fields of the CSV line LINE, separated by SEP, quoted as RFC 4180 has it.
function fields(line, sep) {
  const out = [''];
  for (let i = 0, quoted = false; i < line.length; ++i) {
    const c = line[i];
    if (c === '"' && (!quoted || line[i + 1] !== '"')) quoted = !quoted;
    else if (c === sep && !quoted) out.push('');
    else out[out.length - 1] += c;
    if (c === '"' && quoted && line[i + 1] === '"') ++i;
  }
  return out;
}

// The scores' first lines of TEXT (the scores' start, without CRs), a
// header and up to shownSheets sheets, as fields; the separator is the
// header's after its first field (id).
function firstRows(text, rows) {
  const lines = text.split('\n').slice(0, Math.min(rows, shownSheets + 1));
  const sep = (/^"?id"?([,;\t])/.exec(lines[0] || '') || [0, ','])[1];
  return lines.map((l) => fields(l, sep));
}

// Scores the answer sheets SHEETS (a File) with the key files held:
// {status, scores (as Collector.finish gives them), the findings on the
// sheets, the messages of the tool but its count of sheets, why SHEETS
// could not be read, and the outcome in the page's words (said)}.
async function score(sheets) {
  const first = await sheets.slice(0, aheadSize).arrayBuffer().catch(() => null);
  const file = readable(sheets, first || new ArrayBuffer(0));
  const out = new Collector();
  const err = messageReader();
  let next = 0;
  // The sheets first: a file of their name among those held is not read.
  const status = itemkeysGlue.run(itemkeysModule, [file, ...heldFiles()],
    ['itemkeys', '--score', sheets.name], {
      out: (bytes) => out.add(bytes),
      err: (bytes) => err.add(bytes),
      progress: (read) => {
        if (read >= next) {
          self.postMessage({type: 'progress', read, total: sheets.size});
          next = read + sheets.size / 100;
        }
      },
    });
  const {counts, findings, others} = err.finish();
  const problems = new Map();
  const messages = [];
  problemsOf(others, [sheets.name], [file], [sheets.name], problems, messages);
  const scores = out.finish();
  scores.table = firstRows(scores.text, scores.lines);
  delete scores.text;
  const problem = problems.get(sheets.name);
  const count = messages.find((l) => / scored/.test(l));
  const total = counts.error + counts.warning + counts.note;
  let said;
  if (problem) said = whatToDo([problem], {kind: 'files', what: 'answer sheets'});
  else if (messages.some((l) => /--check/.test(l))) {
    said = 'The sheets cannot be scored until the findings above are fixed.';
  } else {
    said = (count ? count.replace(/^itemkeys: (.)/, (x, c) => c.toUpperCase())
      : `${plural(Math.max(0, scores.lines - 1), 'sheet', 'sheets')} scored`) +
      (!total ? ', with no error or warning.' : (total > findings.length
        ? `: the first ${number(findings.length)} findings of ${number(total)} are listed below`
        : `: see ${total > 1 ? 'them' : 'it'} below`) + ', each at its line.');
  }
  return {status, scores, counts, findings, messages: messages.filter((l) => l !== count),
    problem, said};
}

// Runs --compare --json over FILES (named NAMES) and the other copy CHOSEN
// (Files), found in a folder "other/": {status, differences (as the tool
// writes them, the first shownFindings), problems of the other copy, by
// their names there, and the page's words (see compareWords)}.  Problems
// of FILES go to PROBLEMS, other lines to OTHERS.
async function compareWith(chosen, files, names, problems, others) {
  const there = expected.map((n) => 'other/' + n);
  const copy = await Promise.all(chosen.map(async (f) => {
    const name = 'other/' + f.name;
    const read = there.some((n) => itemkeysGlue.findFile([name], n).index !== undefined);
    const first = read && await f.slice(0, aheadSize).arrayBuffer().catch(() => null);
    return Object.assign(readable(f, first || new ArrayBuffer(0)), {name});
  }));
  let text = '';
  const ascii = new TextDecoder();
  const run = runOnce(files.concat(copy, {name: 'other', folder: true}),
    ['itemkeys', '--compare', 'other', '--json'], {add: (b) => { text += ascii.decode(b); }});
  const messages = run.messages.filter((l) => !/^itemkeys: [\d,]+ differences? in /.test(l));
  const mine = new Map();
  problemsOf(messages.filter((l) => l.startsWith('itemkeys: other/')), there, copy,
    copy.map((f) => f.name), mine, others);
  problemsOf(messages.filter((l) => !l.startsWith('itemkeys: other/')), expected, files, names,
    problems, others);
  const strip = (n) => n.replace(/^other\//, '');
  const lines = text.split('\n').filter((l) => l.trim());
  const count = run.messages.map((l) => /^itemkeys: [\d,]+ differences? in ([\d,]+)/.exec(l))
    .find(Boolean);
  const compare = {status: run.status, total: lines.length, files: count && count[1],
    differences: lines.slice(0, shownFindings).map(JSON.parse),
    problems: there.filter((n) => mine.has(n)).map((n) => {
      const p = mine.get(n);
      return {...p, name: strip(n), several: p.several && p.several.map(strip)};
    })};
  return {...compare, ...compareWords(compare)};
}

// The page's words on COMPARE (compareWith's): {shown, each difference
// with its file and line, the other copy's named in words; summary, what
// they are; said, what the status leads with}.
function compareWords(compare) {
  const {status, differences} = compare;
  const there = (m, name, line) => `the other copy's ${name}${line ? `, line ${line}` : ''}`;
  const shown = differences.map((d) => `${d.file}${d.line ? ` line ${number(d.line)}` : ''}: ` +
    d.message.replace(/other\/([^\s:,]+)(?::(\d+))?/g, there).replace(/\bhere\b/, 'in this copy'));
  const files = Number(compare.files) || new Set(differences.map((d) => d.file)).size;
  const problems = whatToDo(compare.problems, {kind: 'folder', what: 'other copy'});
  const n = compare.total;
  const summary = n > shown.length ? `The first ${number(shown.length)} of ${number(n)} ` +
    'differences are shown.'
    : status === 0 ? 'The two copies give the same listing.'
      : status === 1 ? 'Each difference gives its file and line in this copy, ' +
        'and what the other copy has there.'
        : 'The two copies could not be compared in full: see above.';
  const them = shown.length < n ? `the first ${number(shown.length)}` : n > 1 ? 'them' : 'it';
  const said = status === 0 ? 'The two copies give the same listing.'
    : status === 1 ? `${plural(n, 'difference', 'differences')} from the other copy in ` +
      `${plural(files, 'file', 'files')}: see ${them} below.`
      : problems ? `In the other copy, ${problems}` : 'The two copies could not be compared.';
  return {shown, summary, said};
}

let expected = null;
// Compiles the module of BYTES, readies its code with a first run, and
// tells the page the names the tool reads.
async function compile(bytes) {
  itemkeysModule = await WebAssembly.compile(bytes);
  expected = itemkeysGlue.expectedNames(itemkeysModule);
  runOnce(warmUpFiles(expected), ['itemkeys'], {add() {}}, null);
  self.postMessage({type: 'ready', names: expected});
}
