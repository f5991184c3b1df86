// The page's own code, after the library in the same script: it reads a dropped,
// picked or named file, hands its bytes to web_open and lays out what comes back.
// Text from an image only ever reaches the page as text nodes; the block map is
// parsed as SVG, which the library writes with every name escaped and no script.
(function () {
  'use strict';

  // The page refuses a file this long before reading it: no image kind comes near it.
  const kLongest = 16 * 1024 * 1024;
  const el = (id) => document.getElementById(id);
  let ready = false;
  let waiting = null;
  let opens = 0;  // the files opened so far: details come for the last one only

  function withThousands(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function status(text) {
    el('status').textContent = text;
  }

  function showMessages(lines) {
    el('messages').textContent = lines.length ? lines.join('\n') + '\n' : '';
  }

  // A line of the C64's glyphs: the library marks reverse ones as a terminal's SGR 7
  // and 27; they become spans in reverse colours.
  function screenLine(parent, line) {
    const parts = line.split(/\x1b\[(7|27)m/);
    let reverse = false;
    for (let i = 0; i < parts.length; ++i) {
      if (i % 2 === 1) {
        reverse = parts[i] === '7';
        continue;
      }
      if (!parts[i]) continue;
      if (reverse) {
        const span = document.createElement('span');
        span.className = 'rev';
        span.textContent = parts[i];
        parent.appendChild(span);
      } else {
        parent.appendChild(document.createTextNode(parts[i]));
      }
    }
  }

  function saveLink(save) {
    const a = document.createElement('a');
    a.textContent = save.name;
    a.download = save.name;
    a.href = 'data:application/octet-stream;base64,' + save.bytes;
    return a;
  }

  // One row per entry IMGGET copies or names: the file as the C64 loads it and its
  // container (a GEOS file has its CVT container only).
  function showSaves(listing, result) {
    const table = el('saves');
    const containers = new Map((result.containers || []).map((s) => [s.line, s]));
    for (const save of result.saves || []) {
      const row = table.insertRow();
      row.className = 'file';
      row.dataset.line = save.line;
      const name = row.insertCell();
      screenLine(name, listing[save.line] || '');
      const links = row.insertCell();
      const container = containers.get(save.line);
      const offers = [save];
      if (container && container.bytes !== undefined && container.name !== save.name) offers.push(container);
      for (const offer of offers) {
        if (offer.bytes === undefined) continue;
        const link = saveLink(offer);
        link.className = offer === save ? 'save' : 'container';
        links.appendChild(link);
        links.appendChild(document.createTextNode(' '));
      }
      const note = row.insertCell();
      note.className = 'note';
      note.textContent = save.note;
    }
  }

  // The listing first, as soon as it is there.
  function showListing(name, result) {
    showMessages(result.messages || []);
    if (!result.listing) {
      el('result').hidden = true;
      status(name + ': not opened');
      return false;
    }
    el('title').textContent = name + ' (' + result.kind + ')';
    const listing = el('listing');
    listing.textContent = '';
    for (const line of result.listing) {
      screenLine(listing, line);
      listing.appendChild(document.createTextNode('\n'));
    }
    for (const id of ['findings', 'map', 'saves', 'd64']) el(id).textContent = '';
    el('result').hidden = false;
    status(name + ': checking…');
    return true;
  }

  // Then the check, the block map and the files to save.
  function showDetails(name, listing, result) {
    el('findings').textContent = result.findings.join('\n') + '\n';
    const map = el('map');
    if (result.svg) {
      const svg = new DOMParser().parseFromString(result.svg, 'image/svg+xml').documentElement;
      if (svg.nodeName === 'svg') map.appendChild(document.importNode(svg, true));
    }
    showSaves(listing, result);
    if (result.d64 !== undefined) {
      const base = name.replace(/\.[^.\/]*$/, '');
      const d64 = el('d64');
      d64.appendChild(document.createTextNode('Its D64 image: '));
      d64.appendChild(saveLink({ name: base + '.d64', bytes: result.d64 }));
    }
    status(name + ': opened');
  }

  function refuse(name, line) {
    el('result').hidden = true;
    showMessages([line]);
    status(name + ': not opened');
  }

  // The library stopped (it ran out of memory, or met a fault of its own): a line, and
  // the page opens nothing more until it is loaded again.
  let stopped = false;
  function failed(name, error) {
    stopped = true;
    refuse(name, 'ERROR: The page stopped on ' + name + ' (' + error + '): load the page again to open another file');
  }

  function tooLong(name, length) {
    refuse(name, 'ERROR: ' + name + ' is ' + withThousands(length) + ' bytes: the page opens files of less than 16 MB');
  }

  // The JSON object the library left at web_result().
  function result() {
    const at = _web_result();
    return JSON.parse(new TextDecoder('utf-8').decode(HEAPU8.subarray(at, at + _web_result_length())));
  }

  function open(name, buffer) {
    if (!ready) {
      waiting = () => open(name, buffer);
      return;
    }
    if (buffer.byteLength >= kLongest) return tooLong(name, buffer.byteLength);
    if (stopped) return refuse(name, 'ERROR: The page has stopped: load it again to open ' + name);
    const started = performance.now();
    const bytes = new Uint8Array(buffer);
    let opened;
    try {
      const at = _malloc(Math.max(1, bytes.length));
      HEAPU8.set(bytes, at);
      _web_open(at, bytes.length);
      _free(at);
      opened = result();
    } catch (error) {
      return failed(name, error);
    }
    if (!showListing(name, opened)) return;
    // For the console (and the benchmark, which reads it there): when the listing and
    // then the whole page stood, from the page's start, and from the file's bytes.
    const listed = performance.now();
    const turn = ++opens;
    setTimeout(() => {
      if (turn !== opens) return;
      let details;
      try {
        _web_details();
        details = result();
      } catch (error) {
        return failed(name, error);
      }
      showDetails(name, opened.listing, details);
      const now = performance.now();
      console.info(name + ': listed ' + listed.toFixed(1) + ' ms after the start, ' + (listed - started).toFixed(1) +
        ' ms from its bytes; shown whole ' + now.toFixed(1) + ' ms after the start, ' + (now - started).toFixed(1) +
        ' ms from its bytes');
    }, 0);
  }

  function openFile(file) {
    if (!file) return;
    if (file.size >= kLongest) return tooLong(file.name, file.size);
    status('Reading ' + file.name + '…');
    file.arrayBuffer().then((buffer) => open(file.name, buffer),
      (error) => refuse(file.name, 'ERROR: ' + file.name + ' cannot be read: ' + error));
  }

  // ?image=NAME: an image from the same server, for links and tests.
  function openNamed(name) {
    let url;
    try {
      url = new URL(name, location.href);
    } catch (error) {
      return refuse(name, 'ERROR: ' + name + ' is no name of a file');
    }
    if (url.origin !== location.origin) {
      return refuse(name, 'ERROR: ' + name + ' is not on this server: the page opens images from its own');
    }
    status('Fetching ' + name + '…');
    fetch(url).then((response) => {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      const length = Number(response.headers.get('Content-Length'));
      if (length >= kLongest) return tooLong(name, length);
      return response.arrayBuffer().then((buffer) => open(name, buffer));
    }).catch((error) => refuse(name, 'ERROR: ' + name + ' cannot be fetched: ' + error.message));
  }

  const drop = el('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    openFile(event.dataTransfer.files[0]);
  });
  el('pick').addEventListener('change', (event) => openFile(event.target.files[0]));

  const named = new URLSearchParams(location.search).get('image');
  function start() {
    ready = true;
    if (waiting) {
      waiting();
    } else if (!named) {
      status('Ready: drop an image.');
    }
  }
  if (runtimeInitialized) {
    start();
  } else {
    Module.onRuntimeInitialized = start;
  }
  if (named) openNamed(named);
})();
