// The page: takes the files the user chooses or drops, runs the tool on
// them in the worker and shows, in this order, what the user must do:
//   - the outcome in words, in the status: the findings counted, and
//     whether the listing was made
//   - the tool's messages
//   - the findings of the check, by file, each with its line's text
//   - the key sheet, a row per scale
//   - the start of the listing, with a link that saves it whole
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const progressThreshold = 4 * 1024 * 1024;   // inputs smaller than this show no bar
  let worker = null;
  let expected = null;        // the names the tool reads, once the worker says them
  let pending = null;         // files chosen before the worker was ready
  let lastChoice = null;      // gives the files of the last choice, as they are now
  let found = [];             // the worker's word on each name of the running run
  let started = 0;            // when the running run's files were chosen
  let saveUrl = null;
  let runs = 0;               // runs ended, for body's data-run

  const setStatus = (text) => { $('status').textContent = text; };
  const number = new Intl.NumberFormat('en').format;   // 25,343: one formatter, made once
  const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;
  const element = (tag, className, text) => {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  // "A", "A and B", "A, B and C".
  const words = (list) => (list.length < 2 ? list.join('')
    : `${list.slice(0, -1).join(', ')} and ${list[list.length - 1]}`);

  function startWorker() {
    const source = $('worker-source').textContent;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = onWorkerMessage;
    worker.onerror = (event) => {
      event.preventDefault();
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
        item.append(f.several ? `: several files match ignoring case (${f.several.join(', ')})`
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

  // Runs the tool on the files CHOICE gives (a function, so that a run
  // again reads them as they are now).
  async function run(choice) {
    started = performance.now();
    lastChoice = choice;
    $('again').hidden = false;
    const restart = body.dataset.state === 'running';
    body.dataset.state = 'running';
    delete body.dataset.exit;
    let files;
    try {
      files = await choice();
    } catch (e) {
      body.dataset.state = 'done';
      body.dataset.exit = '1';
      body.dataset.run = String(++runs);
      setStatus(`The files could not be read (${e.message}): choose them again.`);
      return;
    }
    if (restart) {
      worker.terminate();
      expected = null;
      startWorker();
    }
    start(files);
  }

  // Sends FILES to the worker, once it is ready.
  function start(files) {
    if (!expected) { pending = files; return; }
    for (const id of ['result', 'check-part', 'scales-part']) $(id).hidden = true;
    $('messages').textContent = '';
    $('findings').textContent = '';
    const total = files.reduce((sum, f) => sum + f.size, 0);
    const progress = $('progress');
    progress.hidden = total < progressThreshold;
    progress.value = 0;
    setStatus('Checking the files and making the listing…');
    worker.postMessage({files});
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
    }
  }

  // "3 errors, 1 warning, 2 notes" for the counts COUNTS.
  const counted = (counts) => [['error', 'errors'], ['warning', 'warnings'], ['note', 'notes']]
    .filter(([one]) => counts[one] > 0)
    .map(([one, many]) => plural(counts[one], one, many)).join(', ');

  // What the messages MESSAGES of a run that could not read its files ask
  // the user to do, in words, or NONE when they name no file; CHANGED names
  // the files that changed on disk.
  function whatToDo(messages, changed, none = 'No listing was made: see the message.') {
    const missing = [], says = [];
    for (const line of messages.split('\n')) {
      const m = /^itemkeys: (.+?): (.*)$/.exec(line);
      if (!m) continue;
      const [, name, reason] = m;
      if (reason === 'No such file or directory') {
        missing.push(name);
      } else if (reason === 'several files match ignoring case') {
        const f = found.find((f) => f.name === name);
        const several = f && f.several ? words(f.several) : name;
        says.push(`Several files are named ${name}, in different cases (${several}): ` +
          'keep one and choose again.');
      } else if (changed.includes(name)) {
        says.push(`${name} changed after it was chosen: choose the files again.`);
      } else if (/^UTF-16 text/.test(reason)) {
        says.push(`${name} is UTF-16 text: save it as plain text (ANSI or DOS) and choose again.`);
      } else {
        says.push(`${name} could not be read (${reason}): choose it again.`);
      }
    }
    if (missing.length) {
      says.unshift(missing.length === 1
        ? `${missing[0]} is missing: add it to the folder and choose again.`
        : `${words(missing)} are missing: add them to the folder and choose again.`);
    }
    return says.length ? says.join(' ') : none;
  }

  // Shows the findings of the check CHECK, by file.
  function showFindings(check) {
    const {files, counts, total, shown} = check.findings;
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
        if (f.text !== undefined) {
          item.append(element('code', 'text', f.text === '' ? ' ' : f.text));
        }
        item.dataset.line = f.line;
        list.append(item);
      }
      group.append(list);
      box.append(group);
    }
    let summary = '';
    if (check.status === 2) summary = 'The check could not read every file: see the message.';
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

  // Shows the key sheet SCALES, a row per scale.
  function showScales(scales) {
    const rows = $('scales').tBodies[0];
    rows.textContent = '';
    for (const s of scales) {
      const row = element('tr');
      row.append(element('th', '', s.name));
      row.lastChild.scope = 'row';
      for (const n of [s.t, s.f, s.other]) row.append(element('td', 'n', number(n)));
      const items = element('td', 'items');
      for (const list of s.lists) items.append(element('div', '', `${list.label}: ${list.items}`));
      row.append(items);
      rows.append(row);
    }
    $('scales-part').hidden = scales.length === 0;
  }

  // Shows the listing LISTING as the worker gave it.
  function showListing(listing) {
    const {output} = listing;
    if (saveUrl) URL.revokeObjectURL(saveUrl);
    saveUrl = URL.createObjectURL(output.blob);
    $('save').href = saveUrl;
    $('size').textContent = `(${plural(output.size, 'byte', 'bytes')})`;
    $('listing').textContent = output.text;
    const more = output.size - output.shown;
    $('more').hidden = more <= 0;
    $('more').textContent = more > 0
      ? `The listing goes on for ${plural(more, 'more byte', 'more bytes')}: ` +
        'save it to see it all.'
      : '';
    $('result').hidden = false;
  }

  // Ends the run with the worker's results M.
  function finish(m) {
    const {listing, check, scales, changed} = m;
    body.dataset.state = 'done';
    $('progress').hidden = true;
    const messages = [];
    for (const text of [listing.messages, check.messages, scales.messages]) {
      for (const line of text.split('\n')) {
        if (line && !messages.includes(line)) messages.push(line);
      }
    }
    $('messages').textContent = messages.map((line) => line + '\n').join('');
    const findings = showFindings(check);
    showScales(scales.scales);
    const made = listing.status === 0 || listing.status === 255;
    if (made) showListing(listing);
    const size = plural(listing.output.size, 'byte', 'bytes');
    const serious = check.findings.counts.error + check.findings.counts.warning;
    let status;
    if (!made) {
      status = whatToDo(listing.messages, changed) +
        (findings ? ` The other files: ${findings}, shown below.` : '');
    } else if (listing.status === 255) {
      status = `${findings ? findings + '. ' : ''}The listing was made (${size}), ` +
        'but TEST.TXT could not be closed: see the message.';
    } else if (check.status === 2) {
      // The check read the files once more, and failed where the listing had not.
      status = whatToDo(check.messages, changed,
        'The check could not read every file: see the message.') +
        (findings ? ` The other files: ${findings}, shown below.` : '') +
        ` The listing was made (${size}), but not every file was checked.`;
    } else if (serious === 0) {
      status = (findings ? findings + ', no errors or warnings'
        : 'No problems found: every item gets the keys its lines give') +
        `. The listing is complete: ${size}.`;
    } else {
      status = `${findings}: see them below. ` +
        `The listing was made (${size}) from the files as they are.`;
    }
    setStatus(status);
    // On a small screen the outcome is below the choosers: brought up once
    // the page is laid out.
    requestAnimationFrame(() => {
      if ($('status').getBoundingClientRect().bottom > window.innerHeight) {
        $('status').scrollIntoView();
      }
    });
    body.dataset.exit = String(listing.status);
    body.dataset.check = String(check.status);
    body.dataset.ms = (performance.now() - started).toFixed(1);
    body.dataset.run = String(++runs);
  }

  // The files directly in a chosen folder (webkitdirectory lists the
  // folders below it too).
  function topLevel(files) {
    return Array.from(files).filter((f) => !f.webkitRelativePath ||
      f.webkitRelativePath.split('/').length === 2);
  }

  // The entries of a drop: those dropped, and those directly in a dropped
  // folder; a function that gives their files as they are now.
  async function dropped(transfer) {
    const entries = Array.from(transfer.items || [])
      .map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    if (entries.length === 0) { const files = Array.from(transfer.files); return () => files; }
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

  // A choice in an input runs at once; the input is emptied, so that
  // choosing the same files again is a change too.
  const chosen = (pick) => (e) => {
    const files = pick(e.target.files);
    e.target.value = '';
    if (files.length) run(() => files);
  };
  $('files').addEventListener('change', chosen((files) => Array.from(files)));
  $('folder').addEventListener('change', chosen(topLevel));
  // Where the browser lets the page keep a folder, its files are read anew
  // at each run; else a file changed after it was chosen cannot be read.
  $('folder').addEventListener('click', async (e) => {
    if (!window.showDirectoryPicker) return;
    e.preventDefault();
    let folder;
    try {
      folder = await window.showDirectoryPicker();
    } catch {
      return;   // none chosen
    }
    run(async () => {
      const files = [];
      for await (const entry of folder.values()) {
        if (entry.kind === 'file') files.push(await entry.getFile());
      }
      return files;
    });
  });
  $('again').addEventListener('click', () => { if (lastChoice) run(lastChoice); });
  const drop = $('drop');
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) drop.classList.remove('over');
  });
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    run(await dropped(e.dataTransfer));
  });

  body.dataset.state = 'idle';
  startWorker();
})();
