// The page: takes the files the user chooses or drops, runs the tool on
// them in the worker and shows, in this order, what the user must do:
//   - the outcome in words, in the status: the findings counted, what
//     kept files from being read, and when the check ran
//   - the link that saves the listing, and what it was made from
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
  let started = 0;            // when the running run's files were chosen
  let saveUrl = null;
  let runs = 0;               // runs ended, for body's data-run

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

  function startWorker() {
    const source = $('worker-source').textContent;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = onWorkerMessage;
    worker.onerror = (event) => {
      event.preventDefault();
      busy = false;
      body.dataset.state = 'done';
      body.dataset.exit = '1';
      body.dataset.run = String(++runs);
      $('progress').hidden = true;
      setStatus(`The page could not run: ${event.message || 'its worker failed'}.`);
    };
  }

  // Shows, for each name the tool reads, the file read for it: NAMES holds
  // the worker's word on each ({name, as}, {name, several}, or {name} when
  // missing), or before the first run ends just the names.
  function showNames(names) {
    const list = $('names');
    list.textContent = '';
    for (const f of names) {
      const item = element('li');
      item.append(element('code', '', f.name));
      if (!found.length) {
        item.append(': not chosen yet');
      } else if (f.as) {
        item.className = 'found';
        item.append(f.as === f.name ? ': found' : `: found as ${f.as}`);
      } else {
        item.className = 'missing';
        item.append(f.several ? `: several files match ignoring case (${words(f.several)})`
          : ': missing');
      }
      list.append(item);
    }
    const missing = names.filter((f) => !f.as).length;
    $('names-box').open = !found.length || missing > 0;
    $('names-heading').textContent = !found.length ? 'The files to choose'
      : missing ? `The files read: ${plural(missing, 'name', 'names')} not found`
        : 'The files read: all found';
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
      body.dataset.state = 'done';
      body.dataset.exit = '1';
      body.dataset.run = String(++runs);
      setStatus('The browser could not read the files: choose them again.');
      return;
    }
    start(files);
  }

  // Sends FILES to the worker, once it is ready.
  function start(files) {
    if (!expected) { pending = files; return; }
    for (const id of ['result', 'compare-part', 'check-part', 'scales-part', 'save-line']) {
      $(id).hidden = true;
    }
    $('messages').textContent = '';
    $('findings').textContent = '';
    const total = files.reduce((sum, f) => sum + f.size, 0);
    const progress = $('progress');
    progress.hidden = total < progressThreshold;
    progress.value = 0;
    setStatus('Checking the files and making the listing…');
    busy = true;
    worker.postMessage({files, other});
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
      busy = false;
      finish(m);
    }
  }

  // "3 errors and 1 warning" for the counts COUNTS.
  const counted = (counts) => words(['error', 'warning', 'note']
    .filter((one) => counts[one] > 0).map((one) => plural(counts[one], one, one + 's')));

  // What to do about the files of PROBLEMS (the worker's), in words, for
  // the files of CHOICE; its what, if any, names them ("other copy").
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
    return [
      ...sentence('missing', folder ? `{is|are} not in the folder: add {it|them}, then ${added}`
        : '{is|are} not among the files chosen: choose all fifteen again'),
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

  // Shows the findings of the check CHECK, by file.
  function showFindings(check) {
    const {files, counts, total, shown} = check;
    const box = $('findings');
    box.textContent = '';
    for (const file of files) {
      const group = element('section');
      group.append(element('h3', '', `${file.name}: ${counted(file.counts)}`));
      const list = element('ol');
      for (const f of file.findings) {
        const item = element('li', f.severity);
        item.append(element('span', 'severity', f.severity),
          f.line ? ` line ${number(f.line)}: ` : ': ', f.message);
        if (f.text !== null) item.append(lineText(f.text));
        item.dataset.line = f.line || '';
        list.append(item);
      }
      group.append(list);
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

  // Shows the differences of COMPARE (the worker's), each with its file
  // and line, the other copy's named in words.  Returns what the status
  // leads with.
  function showDifferences(compare) {
    const list = $('differences');
    list.textContent = '';
    const {status, differences} = compare;
    const there = (m, name, line) => `the other copy's ${name}${line ? `, line ${line}` : ''}`;
    for (const d of differences) {
      const said = d.message.replace(/other\/([^\s:,]+)(?::(\d+))?/g, there);
      list.append(element('li', '', `${d.file}${d.line ? ` line ${number(d.line)}` : ''}: ` +
        said.replace(/\bhere\b/, 'in this copy')));
    }
    const files = new Set(differences.map((d) => d.file)).size;
    const problems = whatToDo(compare.problems,
      {kind: 'folder', fresh: false, listed: false, what: 'other copy'});
    $('compare-summary').textContent = status === 0 ? 'The two copies give the same listing.'
      : status === 1 ? 'Each difference gives its file and line in this copy, ' +
        'and what the other copy has there.'
        : 'The two copies could not be compared in full: see above.';
    $('compare-part').hidden = false;
    const n = differences.length;
    return status === 0 ? 'The two copies give the same listing.'
      : status === 1 ? `${plural(n, 'difference', 'differences')} from the other copy in ` +
        `${plural(files, 'file', 'files')}: see ${n > 1 ? 'them' : 'it'} below.`
        : problems ? `In the other copy, ${problems}` : 'The two copies could not be compared.';
  }

  // What the key sheet says of a scale whose file PROBLEM kept it from
  // being read, for the files of CHOICE.
  const unread = (problem, choice) => `${problem.name} ` + {
    missing: choice.kind === 'folder' ? 'is not in the folder' : 'is not among the files chosen',
    several: 'matches several files',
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
        const answer = (e) => e.item + '=' + (/[!-~]/.test(e.answer) ? e.answer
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
    if (saveUrl) URL.revokeObjectURL(saveUrl);
    saveUrl = URL.createObjectURL(listing.blob);
    $('save').href = saveUrl;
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

  // Ends the run with the worker's results M.
  function finish(m) {
    const {listing, check, problems} = m;
    const choice = lastChoice;
    body.dataset.state = 'done';
    $('progress').hidden = true;
    $('messages').textContent = m.messages.map((line) => line + '\n').join('');
    const findings = showFindings(check);
    showScales(m.scales, choice);
    const made = listing.status === 0 || listing.status === 255;
    const serious = check.counts.error + check.counts.warning;
    const todo = whatToDo(problems, choice);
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
    setStatus(`${status} Checked at ${clock(new Date())}.`);
    if (made) showListing(listing, note);
    if (problems.some((p) => p.why === 'changed') && !choice.fresh) setAgain(choice.input);
    // On a small screen the outcome is below the choosers: brought up once
    // the page is laid out.
    requestAnimationFrame(() => {
      if ($('outcome').getBoundingClientRect().bottom > window.innerHeight) {
        $('outcome').scrollIntoView();
      }
    });
    body.dataset.exit = String(listing.status);
    body.dataset.check = String(check.status);
    body.dataset.compare = m.compare ? String(m.compare.status) : '';
    $('compare-box').hidden = false;
    body.dataset.ms = (performance.now() - started).toFixed(1);
    body.dataset.run = String(++runs);
  }

  // A choice of HANDLES (FileSystemHandle), read anew at each run: a
  // folder's files, a file itself.
  const handleChoice = (handles, input) => ({
    kind: handles.some((h) => h.kind === 'directory') ? 'folder' : 'files',
    input,
    fresh: true,
    listed: handles.every((h) => h.kind === 'directory'),
    async read() {
      const files = [];
      for (const handle of handles) {
        if (handle.kind === 'file') files.push(await handle.getFile());
        else {
          for await (const entry of handle.values()) {
            if (entry.kind === 'file') files.push(await entry.getFile());
          }
        }
      }
      return files;
    },
  });

  // The entries of a drop: those dropped, and those directly in a dropped
  // folder, read once; their files given as they are now.
  async function droppedEntries(entries) {
    const fileEntries = [];
    for (const entry of entries) {
      if (entry.isFile) fileEntries.push(entry);
      else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) =>
            reader.readEntries(resolve, reject));
          if (batch.length === 0) break;
          fileEntries.push(...batch.filter((e) => e.isFile));
        }
      }
    }
    return () => Promise.all(fileEntries.map((e) =>
      new Promise((resolve, reject) => e.file(resolve, reject))));
  }

  // The choice that the drop of TRANSFER makes.  The browser hands out a
  // drop's items during the event alone: they are all asked for first.
  function dropped(transfer) {
    const items = Array.from(transfer.items || []);
    const handles = items.map((i) => (i.getAsFileSystemHandle ? i.getAsFileSystemHandle() : null));
    const entries = items.map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    const files = Array.from(transfer.files || []);
    const input = entries.some((e) => e.isDirectory) ? 'folder' : 'files';
    const choice = {kind: input, input, fresh: false, listed: false};
    // The first run finds what the drop gives; it stays the choice's.
    choice.read = async () => {
      const got = (await Promise.all(handles)).filter(Boolean);
      if (items.length && got.length === items.length) {
        Object.assign(choice, handleChoice(got, input));
      } else {
        const read = entries.length ? await droppedEntries(entries) : () => files;
        choice.read = async () => read();
      }
      return choice.read();
    };
    return choice;
  }

  // A choice in an input runs at once; the input is emptied, so that
  // choosing the same files again is a change too.
  const chosen = (input, pick) => (e) => {
    const files = pick(e.target.files);
    e.target.value = '';
    if (files.length) {
      run({kind: input, input, fresh: false, listed: false, read: async () => files});
    }
  };
  // The files directly in a chosen folder (webkitdirectory lists the
  // folders below it too).
  const topLevel = (files) => Array.from(files).filter((f) => !f.webkitRelativePath ||
    f.webkitRelativePath.split('/').length === 2);
  $('files').addEventListener('change', chosen('files', (files) => Array.from(files)));
  $('folder').addEventListener('change', chosen('folder', topLevel));
  $('other').addEventListener('change', (e) => {
    const files = topLevel(e.target.files);
    e.target.value = '';
    if (files.length && lastChoice) {
      other = files;
      run(lastChoice);
    }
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
  $('again').addEventListener('click', () => {
    const input = $('again').dataset.input;
    if (input) $(input).click();
    else if (lastChoice) run(lastChoice);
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
