// The page: takes the files the user chooses or drops, runs the tool on
// them in the worker and shows, in this order, what the user must do:
//   - the outcome in words, in the status: the findings counted, what
//     kept files from being read, and when the check ran
//   - the link that saves the listing, and what it was made from
//   - with answer sheets chosen, their scores
//   - with another copy chosen, the differences from it
//   - the findings of the check, by file, each with its line's text
//   - the key sheet, a row per scale
//   - the start of the listing
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const progressThreshold = 4 * 1024 * 1024;   // inputs smaller than this show no bar
  let worker = null;
  let expected = null;        // the names the tool reads, once the worker says them
  let busy = false;           // whether the worker has files it has not answered yet
  let pending = null;         // the files of the last choice, for the worker once it is ready
  let lastChoice = null;      // the last choice (see run)
  let other = null;           // the files of another copy of the last choice, to compare
  let choices = 0;            // choices made: one read after a later one is dropped
  let found = [];             // the worker's word on each name of the running run
  let checkedAt = null;       // when the files of the last run were read
  let started = 0;            // when the running run's files were chosen
  const urls = {};            // the object URL of each link's bytes, by the link's id
  let runs = 0;               // runs ended, for body's data-run
  let problemsShown = [];     // the last run's problems, for the list of names
  let keysProven = false;     // whether the last run's key files gave no error or warning
  // A browser that lets the page keep files (Chromium, with these pickers)
  // refuses a file chosen in an input that changed since; elsewhere such a
  // File may be a snapshot, read as it was (cut at its old size) or not at
  // all: it is never read again.
  const snapshots = typeof window.showOpenFilePicker !== 'function';

  const setStatus = (text) => { $('status').textContent = text; };
  const number = new Intl.NumberFormat('en').format;   // 25,343: one formatter, made once
  const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;
  // "A", "A and B", "A, B and C".
  const lists = new Intl.ListFormat('en-GB');
  const words = (list) => lists.format(list);
  const clock = new Intl.DateTimeFormat('en-GB', {timeStyle: 'medium'}).format;
  const element = (tag, className, text) => {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  // The bytes of TEXT in make_page's base 85: five digits ("!" to "v" but
  // "<") for four bytes, the last group cut.
  function base85(text) {
    const pad = (5 - text.length % 5) % 5;
    const digits = text + 'v'.repeat(pad);
    const bytes = new DataView(new ArrayBuffer(digits.length / 5 * 4));
    for (let at = 0; at < digits.length; at += 5) {
      let value = 0;
      for (let i = at; i < at + 5; ++i) {
        const c = digits.charCodeAt(i);
        value = value * 85 + c - 33 - (c > 60);
      }
      bytes.setUint32(at / 5 * 4, value);
    }
    return new Uint8Array(bytes.buffer, 0, bytes.byteLength - pad);
  }

  // The worker's source and the module, inflated once from the page's
  // bytes (the source, a NUL, the module): a promise of the source's URL
  // and the module's bytes, which each worker is given.
  let workerParts = null;
  async function startWorker() {
    workerParts ||= (async () => {
      const inflated = new Blob([base85($('worker-source').textContent)]).stream()
        .pipeThrough(new DecompressionStream('deflate-raw'));
      const bytes = new Uint8Array(await new Response(inflated).arrayBuffer());
      const end = bytes.indexOf(0);
      const source = new Blob([bytes.subarray(0, end)], {type: 'text/javascript'});
      return {url: URL.createObjectURL(source), module: bytes.subarray(end + 1)};
    })();
    const {url, module} = await workerParts;
    worker = new Worker(url);
    worker.onmessage = onWorkerMessage;
    worker.onerror = (event) => {
      event.preventDefault();
      ended('1', `The page could not run: ${event.message || 'its worker failed'}.`);
    };
    worker.postMessage({module});
  }

  // Where the file FILE was found: its folder's name, if known.
  const saved = new Intl.DateTimeFormat('en-GB', {dateStyle: 'medium', timeStyle: 'short'});
  // Which of several files of one name FILE is: in its folder, where the
  // browser tells it, else by its size and when it was saved.
  const which = (file) => {
    const folder = lastChoice && lastChoice.from.get(file);
    return folder ? `in “${folder}”`
      : `of ${plural(file.size, 'byte', 'bytes')} saved ${saved.format(file.lastModified)}`;
  };
  // The files chosen named exactly NAME, when there are several.
  const twins = (name) => {
    const all = ((lastChoice && lastChoice.files) || []).filter((f) => f.name === name);
    return all.length > 1 ? all : null;
  };
  // What a file found but not read is, in the list of names.
  const notRead = {utf16: 'saved as UTF-16 text, which cannot be read',
    changed: 'changed after it was chosen', unreadable: 'could not be read',
    folder: 'a folder, not a file'};

  // Shows, for each name the tool reads, the file read for it: NAMES holds
  // the worker's word on each ({name, as}, {name, several}, or {name} when
  // missing), or before the first run ends just the names; the problems
  // of the run that ended (problemsShown) mark those not read.
  function showNames(names) {
    const list = $('names');
    list.textContent = '';
    let bad = 0;
    for (const f of names) {
      const item = element('li');
      item.append(element('code', '', f.name));
      const problem = problemsShown.find((p) => p.name === f.name && notRead[p.why]);
      const two = f.as && twins(f.as);
      if (!found.length) {
        item.append(': not chosen yet');
      } else if (problem || !f.as) {
        ++bad;
        item.className = 'missing';
        item.append(problem ? `: ${f.as ? 'found, but ' : ''}${notRead[problem.why]}`
          : f.several ? `: several files match ignoring case (${words(f.several)})`
            : ': missing');
      } else {
        item.className = 'found';
        item.append(f.as === f.name ? ': found' : `: found as ${f.as}`);
        if (two) item.append(`, twice: the one ${which(two[0])} is read`);
      }
      list.append(item);
    }
    const folder = lastChoice && lastChoice.folder;
    const where = found.length && folder ? ` from the folder “${folder}”` : '';
    const missing = names.filter((f) => !f.as).length;
    $('names-box').open = !found.length || bad > 0;
    const state = missing ? `${plural(missing, 'name', 'names')} not found`
      : bad ? `${plural(bad, 'file', 'files')} not read` : 'all found';
    $('names-heading').textContent = !found.length ? 'The files to choose'
      : `The files read${where}: ${state}`;
  }

  // The button beside the choosers: Check again, or, once the browser
  // refuses files that changed, a second way to the chooser INPUT.
  function setAgain(input) {
    const again = $('again');
    again.hidden = false;
    again.dataset.input = input || '';
    again.textContent = !input ? 'Check again'
      : input === 'folder' ? 'Choose the folder again…' : 'Choose the files again…';
  }

  // Runs the tool on the files of CHOICE: {read, kind, input, fresh,
  // listed}.  read() gives its files as they are now; kind is 'folder' or
  // 'files'; input the chooser to open again; fresh whether read() gives
  // what is on disk now, listed whether it lists the folder anew.
  async function run(choice) {
    const ticket = ++choices;
    started = performance.now();
    if (choice !== lastChoice) other = null;
    lastChoice = choice;
    setAgain(null);
    // The worker's run of older files is of no use now.
    if (busy) {
      worker.terminate();
      busy = false;
      expected = null;
      startWorker();
    }
    pending = null;
    body.dataset.state = 'running';
    delete body.dataset.exit;
    let files;
    try {
      files = await choice.read();
    } catch {
      files = null;
    }
    if (ticket !== choices) return;   // a later choice runs instead
    if (!files) {
      ended('1', 'The browser could not read the files: choose them again.');
      return;
    }
    choice.files = files;
    start(files);
  }

  // Ends what the user asked for, its status EXIT, saying TEXT if given.
  function ended(exit, text) {
    busy = false;
    $('progress').hidden = true;
    if (text) setStatus(text);
    Object.assign(body.dataset,
      {state: 'done', exit, ms: (performance.now() - started).toFixed(1), run: String(++runs)});
  }

  // Hides what the last run showed.
  function hideOutcome() {
    for (const id of ['result', 'compare-part', 'check-part', 'scales-part', 'save-line',
      'score-part']) {
      $(id).hidden = true;
    }
  }

  // Sends FILES to the worker, once it is ready; null runs again over the
  // files it holds.
  function start(files) {
    if (!expected) { pending = files; return; }
    if (files) checkedAt = new Date();
    problemsShown = [];
    hideOutcome();
    $('messages').textContent = '';
    $('findings').textContent = '';
    const total = (files || []).reduce((sum, f) => sum + f.size, 0);
    const progress = $('progress');
    progress.hidden = total < progressThreshold;
    progress.value = 0;
    setStatus('Checking the files and making the listing…');
    busy = true;
    // What the worker's words on the problems need of the choice.
    const {kind, input, fresh, listed, folder, dirs} = lastChoice;
    worker.postMessage({files, other, choice: {kind, input, fresh, listed, folder, dirs}});
  }

  // Scores the answer sheets SHEETS (a File) with the keys the last run
  // read, if they were proven.
  function scoreSheets(sheets) {
    started = performance.now();
    $('score-part').hidden = false;
    for (const id of ['score-save-line', 'scores-box']) $(id).hidden = true;
    $('score-findings').textContent = '';
    if (!keysProven) {
      $('score-status').textContent =
        'The sheets cannot be scored until the findings above are fixed.';
      showPart('score-part');
      ended('1');
      return;
    }
    $('score-status').textContent = `Scoring ${sheets.name}…`;
    body.dataset.state = 'running';
    $('progress').hidden = sheets.size < progressThreshold;
    busy = true;
    worker.postMessage({sheets});
  }

  function onWorkerMessage(event) {
    const m = event.data;
    if (m.type === 'ready') {
      expected = m.names;
      if (pending) {
        const files = pending;
        pending = null;
        start(files);
      } else if (body.dataset.state === 'idle') {
        showNames(expected.map((name) => ({name})));
      }
    } else if (m.type === 'names') {
      found = m.found;
      showNames(found);
    } else if (m.type === 'progress') {
      $('progress').value = m.total ? m.read / m.total : 1;
      $('progress').textContent = `${Math.round(100 * m.read / (m.total || 1))}%`;
    } else if (m.type === 'done') {
      finish(m);
    } else if (m.type === 'scored') {
      scored(m);
    }
  }

  // "3 errors and 1 warning" for the counts COUNTS.
  const counted = (counts) => words(['error', 'warning', 'note']
    .filter((one) => counts[one] > 0).map((one) => plural(counts[one], one, one + 's')));

  const controls = /([\x00-\x08\x0a-\x1f\x7f])/;
  // The control byte C as text every font has: CR, LF, DEL, else ^@ to ^_.
  const controlName = (c) => ({'\r': 'CR', '\n': 'LF', '\x7f': 'DEL'})[c] ||
    '^' + String.fromCharCode(c.charCodeAt(0) + 64);

  // TEXT in a code element, its control bytes boxed by their names.
  function lineText(text) {
    const code = element('code', 'text');
    for (const part of text.split(controls)) {
      if (controls.test(part)) code.append(element('span', 'control', controlName(part)));
      else if (part) code.append(part);
    }
    if (!text) code.textContent = ' ';
    return code;
  }

  // The finding F as an item of a list: its severity, line, message and
  // the line's text.
  function findingItem(f) {
    const item = element('li', f.severity);
    item.append(element('span', 'severity', f.severity),
      f.line ? ` line ${number(f.line)}: ` : ': ', f.message);
    if (f.text !== null) item.append(lineText(f.text));
    item.dataset.line = f.line || '';
    return item;
  }

  // Shows the findings of the check CHECK, by file.
  function showFindings(check) {
    const {files, counts, total, shown} = check;
    const box = $('findings');
    box.textContent = '';
    for (const file of files) {
      const group = element('section');
      group.append(element('h3', '', `${file.name}: ${counted(file.counts)}`));
      const list = element('ol');
      for (const f of file.findings) list.append(findingItem(f));
      group.append(list);
      // A copy without the Ctrl-Z bytes that editors do not show.
      if (file.clean) {
        const save = element('a', '', `Save ${file.name} without its Ctrl-Z ` +
          `(${plural(file.clean.size, 'byte', 'bytes')})`);
        save.id = 'clean-' + file.name;
        save.download = file.name;
        link(save, file.clean);
        const hint = element('p', 'hint', 'Most editors do not show a Ctrl-Z (the ^Z above): ' +
          'save this copy, the file without it, in place of the file, then check again. ');
        hint.append(save);
        group.append(hint);
      }
      box.append(group);
    }
    let summary = '';
    if (check.status === 2) summary = 'The check could not read every file: see above.';
    else if (total === 0) summary = 'No problems found: every item gets the keys its lines give.';
    else if (shown < total) {
      summary = `The first ${plural(shown, 'finding', 'findings')} of ${number(total)} ` +
        'are listed: fix those and check again.';
    } else {
      summary = 'Each finding gives its line, what the listing makes of it ' +
        'and the line as it stands in the file.';
    }
    $('check-summary').textContent = summary;
    $('check-part').hidden = false;
    return total === 0 ? '' : `${counted(counts)} in ${plural(files.length, 'file', 'files')}`;
  }

  // Shows the differences of COMPARE (the worker's, with its words), each
  // with its file and line.  Returns what the status leads with.
  function showDifferences(compare) {
    $('differences').replaceChildren(...compare.shown.map((text) => element('li', '', text)));
    $('compare-summary').textContent = compare.summary;
    $('compare-part').hidden = false;
    return compare.said;
  }

  // What the key sheet says of a scale whose file PROBLEM kept it from
  // being read, for the files of CHOICE.
  const unread = (problem, choice) => `${problem.name} ` + {
    missing: choice.kind === 'folder' ? 'is not in the folder' : 'is not among the files chosen',
    several: 'matches several files',
    folder: 'is a folder, not a file',
    utf16: 'is UTF-16 text',
    changed: 'changed after it was chosen',
    unreadable: 'could not be read',
  }[problem.why] + ': its keys are not shown';

  // Shows the key sheet ROWS (the worker's), a row per scale.
  function showScales(rows, choice) {
    const table = $('scales').tBodies[0];
    table.textContent = '';
    for (const s of rows) {
      const row = element('tr');
      row.append(element('th', '', s.scale));
      row.lastChild.scope = 'row';
      if (s.problem) {
        row.append(element('td', 'unread', unread(s.problem, choice)));
        row.lastChild.colSpan = 4;
      } else {
        for (const n of [s.T.length, s.F.length, s.other.length]) {
          row.append(element('td', 'n', number(n)));
        }
        // An answer as the key sheet shows it: as it stands from ! to ~, else \xNN.
        const answer = (e) => e.item + '=' + (e.answer_hex ? '\\x' + e.answer_hex
          : /[!-~]/.test(e.answer) ? e.answer
          : '\\x' + e.answer.charCodeAt(0).toString(16).padStart(2, '0'));
        const items = element('td', 'items');
        for (const [label, list] of [['T', s.T], ['F', s.F], ['other', s.other.map(answer)],
          ['not listed', s.not_listed.map(answer)]]) {
          if (list.length) items.append(element('div', '', `${label}: ${list.join(' ')}`));
        }
        row.append(items);
      }
      table.append(row);
    }
    $('scales-part').hidden = !rows.some((s) => !s.problem);
  }

  // Shows the listing LISTING as the worker gave it; NOTE tells what it was
  // made from.
  function showListing(listing, note) {
    link('save', listing.blob);
    $('save-note').textContent = `(${plural(listing.size, 'byte', 'bytes')})${note}`;
    $('save-line').hidden = false;
    $('listing').textContent = listing.text;
    const more = listing.size - listing.shown;
    $('more').hidden = more <= 0;
    $('more').textContent = more > 0
      ? `The listing goes on for ${plural(more, 'more byte', 'more bytes')}: ` +
        'save it to see it all.'
      : '';
    $('result').hidden = false;
  }

  // Gives the link ID (or the element) the bytes of BLOB.
  function link(id, blob) {
    const a = id.id ? id : $(id);
    if (urls[a.id]) URL.revokeObjectURL(urls[a.id]);
    a.href = urls[a.id] = URL.createObjectURL(blob);
  }

  // Brings the part ID into sight once the page is laid out, if it is
  // below the window (on a small screen).
  const showPart = (id) => requestAnimationFrame(() => {
    if ($(id).getBoundingClientRect().bottom > window.innerHeight) $(id).scrollIntoView();
  });

  // Shows the first sheets of SCORES (the worker's) in a table: the id,
  // each scale's raw score and the items unanswered, by the CSV's header.
  function showScores(scores) {
    const [head, ...shown] = scores.table;
    const columns = ['id', ...expected.slice(0, 14).map((n) => n.slice(4)), 'unanswered']
      .map((c) => head.indexOf(c));
    const table = $('scores');
    const row = (cells, tag) => {
      const tr = element('tr');
      columns.forEach((c, i) => tr.append(element(i ? tag : 'th', i ? 'n' : '', cells[c])));
      return tr;
    };
    table.tHead.replaceChildren(row(head, 'th'));
    table.tBodies[0].replaceChildren(...shown.map((cells) => row(cells, 'td')));
    for (const th of table.querySelectorAll('th')) th.scope = th.closest('thead') ? 'col' : 'row';
    table.caption.textContent = `SCORES.CSV has ${plural(scores.lines - 1, 'row', 'rows')} ` +
      `after its header, one a sheet: the first ${number(shown.length)} here, with each ` +
      'scale’s raw score and the items unanswered.';
    $('scores-box').hidden = !shown.length;
  }

  // Ends the scoring with the worker's results M.
  function scored(m) {
    const {status, scores, findings, problem} = m;
    $('messages').textContent = m.messages.map((line) => line + '\n').join('');
    const list = $('score-findings');
    list.textContent = '';
    for (const f of findings) list.append(findingItem(f));
    $('score-status').textContent = m.said;
    if (scores.size && !problem) {
      link('save-scores', scores.blob);
      $('save-scores').textContent = `Save SCORES.CSV (${plural(scores.size, 'byte', 'bytes')})`;
      $('score-save-line').hidden = false;
      showScores(scores);
    }
    showPart('score-part');
    body.dataset.score = String(status);
    ended(String(status));
  }

  // Ends the run with the worker's results M.
  function finish(m) {
    const {listing, check} = m;
    const choice = lastChoice;
    const problems = m.problems;
    problemsShown = problems;
    showNames(found);
    $('messages').textContent = m.messages.map((line) => line + '\n').join('');
    const findings = showFindings(check);
    keysProven = check.status !== 2 && !problems.some((p) => p.name !== 'TEST.TXT') &&
      check.files.every((f) => f.name === 'TEST.TXT' || !f.counts.error && !f.counts.warning);
    showScales(m.scales, choice);
    const made = listing.status === 0 || listing.status === 255;
    const serious = check.counts.error + check.counts.warning;
    const todo = m.todo;
    const others = findings ? ` The other files: ${findings}, shown below.` : '';
    let status, note = '';
    if (!made) {
      status = (todo || 'No listing was made: see the message.') + others;
    } else if (listing.status === 255) {
      status = `${findings ? findings + '. ' : ''}` +
        'The listing was made, but TEST.TXT could not be closed: check again.';
    } else if (todo || check.status === 2) {
      status = `${todo || 'The check could not read every file: see the message.'}${others} ` +
        'The listing was made, but not every file was checked.';
      note = ', made from files not all checked: check again first if you can.';
    } else if (serious === 0) {
      status = (findings ? findings + ', no errors or warnings'
        : 'No problems found: every item gets the keys its lines give') +
        '. The listing is complete.';
    } else {
      status = `${findings}: see ${check.total === 1 ? 'it' : 'them'} below.`;
      note = `, made from files with ${counted({...check.counts, note: 0})}: ` +
        'fix them first if you can.';
    }
    if (m.compare) status = `${showDifferences(m.compare)} ${status}`;
    // Files of one name from several folders: the first is read.
    const two = found.map((f) => f.as && twins(f.as)).filter(Boolean).map((t) =>
      `${t[0].name} was chosen ${t.length === 2 ? 'twice' : `${t.length} times`}, ` +
      `${words(t.map(which))}: the one ${which(t[0])} is read; to read another, choose ` +
      'the files again without the others. ');
    setStatus(`${two.join('')}${status} Checked at ${clock(checkedAt)}.`);
    if (made) showListing(listing, note);
    if (problems.some((p) => p.why === 'changed') && !choice.fresh) setAgain(choice.input);
    // On a small screen the outcome is below the choosers.
    showPart('outcome');
    body.dataset.check = String(check.status);
    body.dataset.compare = m.compare ? String(m.compare.status) : '';
    $('compare-box').hidden = $('score-box').hidden = false;
    ended(String(listing.status));
  }

  // A choice of the kind KIND ('folder' or 'files'), its chooser INPUT:
  // from holds the folder of each of its files where known, folder the
  // one folder chosen, dirs the names of the folders in it.
  const choiceOf = (kind, input, more) => ({kind, input, fresh: false, listed: false,
    from: new Map(), folder: '', dirs: [], ...more});

  // A choice of HANDLES (FileSystemHandle), read anew at each run: a
  // folder's files, a file itself.
  const handleChoice = (handles, input) => {
    const choice = choiceOf(handles.some((h) => h.kind === 'directory') ? 'folder' : 'files',
      input, {fresh: true, listed: handles.every((h) => h.kind === 'directory')});
    choice.read = async () => {
      const files = [];
      choice.dirs = [];
      for (const handle of handles) {
        if (handle.kind === 'file') files.push(await handle.getFile());
        else {
          choice.folder = handles.length === 1 ? handle.name : '';
          for await (const entry of handle.values()) {
            if (entry.kind !== 'file') choice.dirs.push(entry.name);
            else {
              files.push(await entry.getFile());
              choice.from.set(files[files.length - 1], handle.name);
            }
          }
        }
      }
      return files;
    };
    return choice;
  };

  // The entries of a drop: those dropped, and those directly in a dropped
  // folder, read once into CHOICE; their files given as they are now.
  async function droppedEntries(entries, choice) {
    const fileEntries = [];
    const folders = entries.filter((e) => e.isDirectory);
    if (folders.length === 1 && folders.length === entries.length) choice.folder = folders[0].name;
    for (const entry of entries) {
      if (entry.isFile) fileEntries.push([entry, '']);
      else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) =>
            reader.readEntries(resolve, reject));
          if (batch.length === 0) break;
          for (const e of batch) {
            if (e.isFile) fileEntries.push([e, entry.name]);
            else choice.dirs.push(e.name);
          }
        }
      }
    }
    return () => Promise.all(fileEntries.map(([e, folder]) =>
      new Promise((resolve, reject) => e.file(resolve, reject)).then((file) => {
        choice.from.set(file, folder);
        return file;
      })));
  }

  // The choice that the drop of TRANSFER makes.  The browser hands out a
  // drop's items during the event alone: they are all asked for first.
  function dropped(transfer) {
    const items = Array.from(transfer.items || []);
    const handles = items.map((i) => (i.getAsFileSystemHandle ? i.getAsFileSystemHandle() : null));
    const entries = items.map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    const files = Array.from(transfer.files || []);
    const input = entries.some((e) => e.isDirectory) ? 'folder' : 'files';
    const choice = choiceOf(input, input, {dropped: true});
    // The first run finds what the drop gives; it stays the choice's.
    choice.read = async () => {
      const got = (await Promise.all(handles)).filter(Boolean);
      if (items.length && got.length === items.length) {
        Object.assign(choice, handleChoice(got, input));
      } else {
        const read = entries.length ? await droppedEntries(entries, choice) : () => files;
        choice.read = async () => read();
      }
      return choice.read();
    };
    return choice;
  }

  // The files directly in a chosen folder (webkitdirectory lists the
  // folders below it too), noted in CHOICE.
  const topLevel = (all, choice) => Array.from(all).filter((f) => {
    const parts = (f.webkitRelativePath || '').split('/');
    if (parts.length > 1) choice.folder = parts[0];
    if (parts.length > 2 && !choice.dirs.includes(parts[1])) choice.dirs.push(parts[1]);
    if (parts.length === 2) choice.from.set(f, parts[0]);
    return parts.length < 3;
  });
  // A choice in an input runs at once; the input is emptied, so that
  // choosing the same files again is a change too.  A folder that holds
  // no file is told.
  const chosen = (input, kind) => (e) => {
    const choice = choiceOf(kind, input);
    const files = kind === 'folder' ? topLevel(e.target.files, choice)
      : Array.from(e.target.files);
    e.target.value = '';
    choice.read = async () => files;
    if (files.length) run(choice);
    else if (kind === 'folder') {
      hideOutcome();
      const name = choice.folder ? ` “${choice.folder}”` : '';
      ended('1', `The folder${name} holds no files, none of the fifteen: choose the folder ` +
        'that holds KEY.F to KEY.L and TEST.TXT.');
    }
  };
  $('files').addEventListener('change', chosen('files', 'files'));
  $('folder').addEventListener('change', chosen('folder', 'folder'));
  // Another copy, as a folder or as its files, compared with the files as
  // the check read them where a file may be a snapshot.
  const compare = (e) => {
    const files = e.target.id === 'other' ? topLevel(e.target.files, choiceOf())
      : Array.from(e.target.files);
    e.target.value = '';
    if (files.length && lastChoice) {
      other = files;
      if (lastChoice.fresh || !snapshots) run(lastChoice);
      else start(null);
    }
  };
  $('other').addEventListener('change', compare);
  $('other-files').addEventListener('change', compare);
  $('answers').addEventListener('change', (e) => {
    const [sheets] = e.target.files;
    e.target.value = '';
    if (sheets && !busy) scoreSheets(sheets);
  });
  // Where the browser lets the page keep what is chosen, its files are
  // read anew at each run; else a file changed after it was chosen cannot
  // be read.
  const picker = (input, name, options) => $(input).addEventListener('click', async (e) => {
    if (!window[name]) return;
    e.preventDefault();
    let handles;
    try {
      handles = await window[name](options);
    } catch {
      return;   // none chosen
    }
    run(handleChoice([].concat(handles), input));
  });
  picker('folder', 'showDirectoryPicker');
  picker('files', 'showOpenFilePicker', {multiple: true});
  // Check again reads the files anew where the browser reads them as they
  // are now or refuses them; else it says so and opens the chooser.
  $('again').addEventListener('click', () => {
    const input = $('again').dataset.input;
    if (input) $(input).click();
    else if (!lastChoice) return;
    else if (lastChoice.fresh || !snapshots) run(lastChoice);
    else {
      hideOutcome();
      ended('1', lastChoice.dropped ? 'This browser cannot read dropped files again as they are ' +
        'now: drop them onto this page again.' : 'This browser cannot read the files again ' +
        'as they are now: choose them again, in the window that opens.');
      if (!lastChoice.dropped) $(lastChoice.input).click();
    }
  });
  const drop = $('drop');
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) drop.classList.remove('over');
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    run(dropped(e.dataTransfer));
  });

  body.dataset.state = 'idle';
  startWorker();
})();
