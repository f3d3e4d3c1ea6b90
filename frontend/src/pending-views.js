// Stand-ins for the views the shell wires but that are not built yet: each factory takes the
// services its view will take and answers with the view's method names, doing as little as lets
// the shell run (the library lists its rows, the set-up view asks whether the engine is ready,
// the plugin host knows which places are switched on). Each is replaced by its own module.
import { html, setHtml } from './html.js';

const noop = () => {};

// Engine set-up: ready once the model server is up and the models are ready.
export function createSetupView({ core, onReaderVersion = noop }) {
  let ready = false;
  async function ask() {
    try {
      const status = await core.engineStatus();
      onReaderVersion(status?.parser);
      ready = Boolean(status?.ollama && status?.modelReady);
    } catch {
      // asked again below
    }
    if (!ready) setTimeout(ask, 800);
  }
  ask();
  return { isReady: () => ready };
}

// Library: a row per job and per record; a click on a record opens it.
export function createLibraryView({ els, library, onOpen = noop }) {
  const jobs = new Map();
  function render() {
    const records = library.listRecords();
    const empty = records.length === 0 && jobs.size === 0;
    els.dropzone.hidden = !empty;
    els.libTable.hidden = empty;
    const jobRows = [...jobs.values()].map((job) => html`<tr class="lib-job" data-key="${job.pdfKey}">
<td></td><td></td><td>${job.name}</td><td class="lib-job-status">${job.status}</td><td></td></tr>`);
    const rows = records.map((record) => html`<tr class="lib-row" data-key="${record.pdfKey}" tabindex="0">
<td></td><td></td><td>${record.title || record.name || 'Untitled'}</td><td></td><td></td></tr>`);
    setHtml(els.libRows, html`${jobRows}${rows}`);
  }
  els.libRows.addEventListener('click', (event) => {
    const row = event.target instanceof Element ? event.target.closest('tr.lib-row') : null;
    if (row) onOpen(row.dataset.key);
  });
  const change = (fn) => (...args) => {
    fn(...args);
    render();
  };
  return {
    render,
    showAll: render,
    setReaderVersion: noop,
    hasJob: (pdfKey) => jobs.has(pdfKey),
    addJob: change(({ pdfKey, name }) => jobs.set(pdfKey, { pdfKey, name, status: '' })),
    setJobStatus: change((pdfKey, text) => {
      if (jobs.has(pdfKey)) jobs.get(pdfKey).status = text;
    }),
    failJob: change((pdfKey, text) => {
      if (jobs.has(pdfKey)) jobs.get(pdfKey).status = text;
    }),
    removeJob: change((pdfKey) => jobs.delete(pdfKey)),
  };
}

export function createContents() {
  return {
    addSection: noop, render: noop, applyVisibility: noop, setTitle: noop,
    startProgress: noop, setStage: noop, setRenderPct: noop, finishProgress: noop,
  };
}

export function createContentsTuck() {
  return { apply: noop, flip: noop, isTucked: () => false };
}

export function createFormatCard() {
  return { draw: noop, close: noop };
}

export function mountChat() {
  return { refresh: noop, setAnchor: noop };
}

export function mountComments() {
  return { refresh: noop };
}

export function createSimilarSearch() {
  return { render: noop, open: noop, ensure: async () => null, stored: () => null, running: () => false };
}

export function createStylesPanel() {
  return { render: noop, currentStyle: () => 'vantorel', styleName: () => 'Vantorel' };
}

export function mountAiReview() {
  return { render: noop, start: noop };
}

export function createDevTools() {
  return { openChecksMenu: noop, closeRunSummary: noop };
}

// The formatted article's reference reader for journal styles.
export const articleView = {
  readReferences: noop,
};
