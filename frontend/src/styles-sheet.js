// Journal styles on the formatted article's sheet: the caption labels, the citations put into the
// paragraphs' original text and the reference list rebuilt from a plan, and the reference reader
// that asks the back end for the fields of the printed entries.
import { html, raw, setHtml } from './html.js';
import { captionLabel, planStyle, printedText, styleOf } from './journal-styles.js';

export const READING_EVENT = 'vt:reference-reading';
const BATCH = 8;
const NOTE_TEXT = {
  failed: () => 'The reference list could not be read just now, so citations and references are as printed. Choosing the style again reads the rest.',
  reading: (name, { done, total }) => `Reading the reference list for ${name}… ${done} of ${total}. Until then, citations and references are as printed.`,
  plan: (name, c) => `${name} citations and references: ${c.refsSet} of ${c.refs} references and ${c.citesSet} of ${c.cites} citations found are restyled; the rest are as printed.`,
};

const states = new WeakMap();
const live = new Set();
// Readings under way, by manuscript: a sheet built meanwhile shows the progress so far.
const readings = new Map();
const list = (value) => (Array.isArray(value) ? value : []);

function stateOf(sheet, record) {
  if (!states.has(sheet)) {
    if (!record) return null;
    const complete = record.referenceFields?.complete === true;
    states.set(sheet, {
      record,
      originals: new Map([...sheet.querySelectorAll('p[data-block]')].map((p) => [p.dataset.block, p.textContent])),
      refsMarkup: sheet.querySelector('.art-refs-list')?.innerHTML ?? null,
      fields: complete ? list(record.referenceFields.outcomes) : null,
      reading: readings.get(record.pdfKey) ?? null,
      failed: false,
      plan: null,
      style: 'vantorel',
    });
  }
  live.add(sheet);
  return states.get(sheet);
}

// The sheet's plan for its style, as shown now (null when citations and references are as printed).
export const sheetPlan = (sheet) => states.get(sheet)?.plan ?? null;
export const noteShown = (sheet) => {
  const note = sheet?.querySelector('.art-cite-note');
  return note && !note.hidden ? note.textContent : '';
};

// --- citations in a paragraph -----------------------------------------------------------------

const BLANK_BEFORE = /\s+$/;
const MOVED_AFTER = new Set(['.', ',']);
const TAKEN_BEFORE = new Set(['.', ',', ';', ':']);

function citeSpan(doc, citation) {
  const span = doc.createElement('span');
  span.className = 'art-cite';
  span.dataset.printed = citation.text.trim();
  const { to } = citation;
  if (to.lead) span.append(to.sup ? to.lead : `${to.lead} `);
  if (to.sup) {
    const sup = doc.createElement('sup');
    sup.textContent = to.text;
    span.append(sup);
  } else {
    span.append(to.text);
  }
  return span;
}

// The paragraph's original text with the citations that have a new form put in: a list of texts
// and {citation} pieces. A citation whose printed text is not at its offsets, or that overlaps
// the one before, is left as printed.
export function placeCitations(original, citations) {
  const pieces = [];
  let at = 0;
  const plain = (until) => {
    if (until > at) pieces.push(original.slice(at, until));
  };
  for (const c of [...citations].sort((x, y) => x.start - y.start)) {
    if (c.start < at || original.slice(c.start, c.end) !== c.text) continue;
    const printedSup = c.form === 'superscript';
    let from = c.start;
    let to = c.end;
    let before = '';
    let after = '';
    if (c.form !== 'narrative' && c.to.sup && !printedSup) {
      from = at + original.slice(at, c.start).replace(BLANK_BEFORE, '').length;
      if (MOVED_AFTER.has(original[c.end])) {
        before = original[c.end];
        to = c.end + 1;
      }
    } else if (c.form !== 'narrative' && !c.to.sup && printedSup) {
      if (c.start - 1 >= at && TAKEN_BEFORE.has(original[c.start - 1])) {
        from = c.start - 1;
        after = original[from];
      }
      if (!/\s/.test(original[from - 1] ?? ' ')) before = ' ';
    }
    plain(from);
    pieces.push(...[before, { citation: c }, after].filter(Boolean));
    at = to;
  }
  plain(original.length);
  return pieces;
}

const citedNodes = (doc, original, citations) => placeCitations(original, citations)
  .map((piece) => (typeof piece === 'string' ? piece : citeSpan(doc, piece.citation)));

// --- the reference list -----------------------------------------------------------------------

export function segmentMarkup(segments) {
  return segments.map((s) => {
    if (s.i) return html`<i>${s.text}</i>`;
    if (s.b) return html`<b>${s.text}</b>`;
    return html`${s.text}`;
  });
}

function entryMarkup(entry, numbered) {
  const value = numbered && entry.newNumber ? raw(` value="${Number(entry.newNumber)}"`) : '';
  if (!entry.segments) return html`<li${value} class="art-ref-printed" data-ref="${entry.number}">${entry.printed}</li>`;
  return html`<li${value} data-ref="${entry.number}">${segmentMarkup(entry.segments)}</li>`;
}

function rewriteList(sheet, state) {
  const ol = sheet.querySelector('.art-refs-list');
  if (!ol) return;
  const { plan } = state;
  if (!plan) {
    if (state.refsMarkup !== null) setHtml(ol, raw(state.refsMarkup));
    delete ol.dataset.system;
    return;
  }
  ol.dataset.system = plan.system;
  setHtml(ol, html`${plan.entries.map((e) => entryMarkup(e, plan.system !== 'author-date'))}`);
}

// --- restyling --------------------------------------------------------------------------------

function rewriteBlocks(sheet, state) {
  const byBlock = new Map();
  for (const c of state.plan?.citations ?? []) {
    if (!c.to) continue;
    if (!byBlock.has(c.block)) byBlock.set(c.block, []);
    byBlock.get(c.block).push(c);
  }
  for (const p of sheet.querySelectorAll('p[data-block]')) {
    const original = state.originals.get(p.dataset.block);
    if (original === undefined) continue;
    p.replaceChildren(...citedNodes(sheet.ownerDocument, original, byBlock.get(p.dataset.block) ?? []));
  }
}

function drawNote(sheet, state) {
  const note = sheet.querySelector('.art-cite-note');
  if (!note) return;
  const style = styleOf(state.style);
  let line = '';
  if (style.system) {
    if (state.reading) line = NOTE_TEXT.reading(style.name, state.reading);
    else if (state.failed) line = NOTE_TEXT.failed();
    else if (state.plan) line = NOTE_TEXT.plan(style.name, state.plan.counts);
  }
  note.textContent = line;
  note.hidden = line === '';
}

function restyle(sheet, state) {
  const plan = state.fields ? planStyle(state.record, state.fields, state.style) : null;
  const rewrite = Boolean(plan || state.plan);
  state.plan = plan;
  if (rewrite) {
    rewriteBlocks(sheet, state);
    rewriteList(sheet, state);
  }
  drawNote(sheet, state);
}

// Sets the sheet in a style; record is needed the first time a sheet is styled.
export function applyStyle(sheet, style, { record } = {}) {
  if (!sheet) return;
  const state = stateOf(sheet, record);
  const { id, name } = styleOf(style);
  sheet.dataset.style = id;
  sheet.dataset.styleName = name;
  for (const label of sheet.querySelectorAll('.art-cap-label')) label.textContent = captionLabel(label.dataset.label, id);
  if (!state) return;
  state.style = id;
  restyle(sheet, state);
}

export function updateSheetReading(sheet, { pdfKey, outcomes, reading = null, failed = false } = {}) {
  const state = states.get(sheet);
  if (!state || sheet.dataset.pdfKey !== pdfKey) return;
  if (outcomes) state.fields = list(outcomes);
  state.reading = reading;
  state.failed = Boolean(failed);
  restyle(sheet, state);
}

// --- the reference reader ---------------------------------------------------------------------

function tellSheets(pdfKey, update) {
  for (const sheet of [...live]) {
    if (!sheet.isConnected) live.delete(sheet);
    else updateSheetReading(sheet, { pdfKey, ...update });
  }
}

function announce(pdfKey, detail) {
  globalThis.dispatchEvent?.(new CustomEvent(READING_EVENT, { detail: { pdfKey, ...detail } }));
}

const printedEntries = (record) => list(record?.crosscheck?.references?.references)
  .filter((r) => Number.isInteger(r?.number) && r.number > 0 && printedText(r) !== '');

// One batch's answer, one outcome per entry asked; an entry the answer leaves out is "not read".
function batchOutcomes(answer, batch) {
  if (!Array.isArray(answer)) throw new Error('the reference fields came back in an unknown form');
  return batch.map(({ number }) => {
    const outcome = answer.find((o) => o?.number === number);
    if (outcome?.fields && typeof outcome.fields === 'object' && !Array.isArray(outcome.fields)) return { number, fields: outcome.fields };
    return { number, reason: typeof outcome?.reason === 'string' && outcome.reason ? outcome.reason : 'not read' };
  });
}

export async function readReferenceFieldsFor({ core, library, pdfKey, sheet = null, style }) {
  if (!styleOf(style).system || !pdfKey || readings.has(pdfKey) || typeof core?.readReferenceFields !== 'function') return;
  const record = library.getRecord(pdfKey);
  const printed = printedEntries(record);
  if (printed.length === 0 || record.referenceFields?.complete === true) return;
  if (sheet) live.add(sheet);
  const { analyzedAt } = record;
  const outcomes = list(record.referenceFields?.outcomes).filter((o) => Number.isInteger(o?.number));
  const have = new Set(outcomes.map((o) => o.number));
  const rest = printed.filter((r) => !have.has(r.number));
  const save = async (complete) => {
    if (library.getRecord(pdfKey)?.analyzedAt !== analyzedAt) throw new Error('the manuscript was analysed again');
    await library.updateRecord(pdfKey, { referenceFields: { outcomes: [...outcomes], complete } });
  };
  readings.set(pdfKey, { done: outcomes.length, total: printed.length });
  try {
    for (let i = 0; i < rest.length; i += BATCH) {
      const reading = { done: outcomes.length, total: printed.length };
      readings.set(pdfKey, reading);
      tellSheets(pdfKey, { reading });
      announce(pdfKey, { reading });
      const batch = rest.slice(i, i + BATCH);
      const answer = await core.readReferenceFields(batch.map((r) => [r.number, String(r.printed).trim()]));
      outcomes.push(...batchOutcomes(answer, batch));
      await save(false);
    }
    await save(true);
    tellSheets(pdfKey, { outcomes });
    announce(pdfKey, { done: true });
  } catch (error) {
    console.warn('reference fields', error);
    tellSheets(pdfKey, { failed: true });
    announce(pdfKey, { failed: true });
  } finally {
    readings.delete(pdfKey);
  }
}
