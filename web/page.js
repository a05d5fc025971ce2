// The page: takes the files the user chooses or drops, shows which of the
// files the tool reads are there, runs the tool in the worker and shows
// what it gave: the messages, the outcome in words, the start of the
// listing with a link that saves it whole, and the findings of the check.
// Follows glue.js in the page's script.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const progressThreshold = 4 * 1024 * 1024;   // inputs smaller than this list at once
  let worker = null;
  let expected = null;        // the names the tool reads, once the worker says them
  let pending = null;         // files chosen before the worker was ready
  let started = 0;            // when the running run's files were chosen
  let saveUrl = null;
  let listingStatus = 0;      // the running run's exit status, and in words
  let listingOutcome = '';

  const setStatus = (text) => { $('status').textContent = text; };
  const plural = (n, one, many) => `${n.toLocaleString('en')} ${n === 1 ? one : many}`;

  // Text for the bytes of a listing: UTF-8 where they are, else the
  // Windows code page that DOS files mostly read right in; CRs dropped.
  function decode(bytes) {
    let text;
    try {
      text = new TextDecoder('utf-8', {fatal: true}).decode(bytes);
    } catch (e) {
      text = new TextDecoder('windows-1252').decode(bytes);
    }
    return text.replace(/\r/g, '');
  }

  function startWorker() {
    const source = $('worker-source').textContent;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = onWorkerMessage;
    worker.onerror = (event) => {
      event.preventDefault();
      finish(null, `The page could not run: ${event.message || 'the worker failed'}.`);
    };
  }

  // Shows, for each name the tool reads, the file that will be read for it.
  function showNames(files) {
    const list = $('names');
    list.textContent = '';
    const names = files.map((f) => f.name);
    let missing = 0;
    for (const name of expected) {
      const found = itemkeysGlue.findFile(names, name);
      const item = document.createElement('li');
      const label = document.createElement('code');
      label.textContent = name;
      item.append(label);
      if (found.index !== undefined) {
        item.className = 'found';
        item.append(files[found.index].name === name ? ': found' : `: found as ${files[found.index].name}`);
      } else if (found.error === itemkeysGlue.AMBIGUOUS) {
        item.className = 'missing';
        const several = names.filter((n) => itemkeysGlue.findFile([n], name).index !== undefined);
        item.append(`: several files match ignoring case (${several.join(', ')})`);
        ++missing;
      } else {
        item.className = 'missing';
        item.append(': missing');
        ++missing;
      }
      list.append(item);
    }
    return missing;
  }

  function run(files) {
    started = performance.now();
    if (!expected) { pending = files; return; }
    if (body.dataset.state === 'running') {
      worker.terminate();
      startWorker();
    }
    body.dataset.state = 'running';
    delete body.dataset.exit;
    $('result').hidden = true;
    $('check-part').hidden = true;
    $('messages').textContent = '';
    $('findings').textContent = '';
    const missing = showNames(files);
    const total = files.reduce((sum, f) => sum + f.size, 0);
    const progress = $('progress');
    progress.hidden = total < progressThreshold;
    progress.value = 0;
    setStatus(missing ? `${plural(missing, 'file is', 'files are')} missing or ambiguous: the listing cannot be made.`
                      : 'Making the listing…');
    worker.postMessage({files, check: true});
  }

  function onWorkerMessage(event) {
    const m = event.data;
    if (m.type === 'ready') {
      expected = m.names;
      if (pending) { const files = pending; pending = null; run(files); } else if (body.dataset.state === 'idle') showNames([]);
    } else if (m.type === 'progress') {
      $('progress').value = m.total ? m.read / m.total : 1;
      $('progress').textContent = `${Math.round(100 * m.read / (m.total || 1))}%`;
    } else if (m.type === 'listing') {
      showListing(m.listing);
    } else if (m.type === 'done') {
      finish(m.check);
    }
  }

  // What the exit status STATUS of a run says, in words.
  function outcome(status, size) {
    if (status === 0) return `The listing is complete: ${plural(size, 'byte', 'bytes')}.`;
    if (status === 255) return 'The listing was made, but TEST.TXT could not be closed: see the message.';
    if (size > 0) return `The listing stopped early (status ${status}): the ${plural(size, 'byte', 'bytes')} saved are its start. See the message.`;
    return `No listing was made (status ${status}): see the message.`;
  }

  function showFindings(check) {
    const list = $('findings');
    list.textContent = '';
    if (!check) return;
    const lines = decode(check.output.preview).split('\n').filter((l) => l !== '');
    for (const line of lines) {
      const item = document.createElement('li');
      item.textContent = line;
      list.append(item);
    }
    let summary;
    if (check.status === 0) summary = 'The check found nothing wrong.';
    else if (check.status === 1) summary = `The check found ${plural(lines.length, 'thing', 'things')} to look at:`;
    else summary = `The check could not read every file (status ${check.status}).`;
    if (check.output.size > check.output.preview.length) summary += ' Only the first ones are shown.';
    $('check-summary').textContent = summary;
    if (check.messages) $('messages').textContent += check.messages;
  }

  // Shows the listing LISTING as the worker gave it, as soon as it is
  // made; the check may still be running.
  function showListing(listing) {
    const {status, messages, output} = listing;
    listingStatus = status;
    $('messages').textContent = messages;
    if (saveUrl) URL.revokeObjectURL(saveUrl);
    saveUrl = URL.createObjectURL(output.blob);
    $('save').href = saveUrl;
    $('size').textContent = `(${plural(output.size, 'byte', 'bytes')})`;
    $('listing').textContent = decode(output.preview);
    const more = output.size - output.preview.length;
    $('more').hidden = more <= 0;
    $('more').textContent = more > 0 ? `The listing goes on for ${plural(more, 'more byte', 'more bytes')}: save it to see it all.` : '';
    $('result').hidden = false;
    $('listing-part').hidden = output.size === 0;
    listingOutcome = outcome(status, output.size);
    setStatus(status === 0 ? `${listingOutcome} Checking the files…` : listingOutcome);
    body.dataset.ms = (performance.now() - started).toFixed(1);
  }

  // Ends the run: the findings of CHECK (null: no check was run), or the
  // failure FAILURE of the page itself.
  function finish(check, failure) {
    body.dataset.state = 'done';
    $('progress').hidden = true;
    if (failure) {
      body.dataset.exit = '1';
      setStatus(failure);
      return;
    }
    showFindings(check);
    $('check-part').hidden = !check;
    setStatus(listingOutcome);
    body.dataset.exit = String(listingStatus);
  }

  // The files directly in a chosen folder (webkitdirectory lists the
  // folders below it too).
  function topLevel(files) {
    return Array.from(files).filter((f) => !f.webkitRelativePath || f.webkitRelativePath.split('/').length === 2);
  }

  // The files of a drop: those dropped, and those directly in a dropped
  // folder.
  async function dropped(transfer) {
    const entries = Array.from(transfer.items || []).map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    if (entries.length === 0) return Array.from(transfer.files);
    const files = [];
    const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
    for (const entry of entries) {
      if (entry.isFile) files.push(await fileOf(entry));
      else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
          if (batch.length === 0) break;
          for (const e of batch) if (e.isFile) files.push(await fileOf(e));
        }
      }
    }
    return files;
  }

  $('files').addEventListener('change', (e) => { if (e.target.files.length) run(Array.from(e.target.files)); });
  $('folder').addEventListener('change', (e) => { if (e.target.files.length) run(topLevel(e.target.files)); });
  const drop = $('drop');
  document.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) drop.classList.remove('over'); });
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    run(await dropped(e.dataTransfer));
  });

  body.dataset.state = 'idle';
  startWorker();
})();
