// The Journal styles place: the styles with an example each from the open manuscript, what the
// chosen style restyled, and the entries it left as printed.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { planStyle, STYLES, styleOf } from './journal-styles.js';
import { noteShown, READING_EVENT, segmentMarkup, sheetPlan } from './styles-sheet.js';
import { browserStorage, readJson, writeJson } from './storage.js';

export const STYLE_KEY = 'vt_doriv_article_style_v1';
const CLOSING = 'A style sets the page, the citations and the reference list; what it cannot set with certainty stays as printed, and the author’s words are never rewritten.';

const citeText = (to) => `${to.lead ? `${to.lead}${to.sup ? '' : ' '}` : ''}${to.text}`;

// Each style's example citation and entry, or null: one citation of one reference that every style sets.
export function styleExamples(record) {
  const outcomes = record?.referenceFields?.complete === true ? record.referenceFields.outcomes : null;
  if (!outcomes) return null;
  const plans = STYLES.filter((s) => s.system).map((s) => planStyle(record, outcomes, s.id));
  if (plans.some((p) => !p)) return null;
  const entryOf = (plan, number) => plan.entries.find((e) => e.number === number);
  const chosen = plans[0].citations.findIndex((c, i) => c.refs.length === 1 && c.form !== 'narrative'
    && plans.every((p) => p.citations[i].to && entryOf(p, c.refs[0]).segments));
  if (chosen < 0) return null;
  const citation = plans[0].citations[chosen];
  const examples = { vantorel: { cited: citation.text.trim(), listed: [{ text: entryOf(plans[0], citation.refs[0]).printed }] } };
  for (const plan of plans) {
    examples[plan.style] = {
      cited: citeText(plan.citations[chosen].to),
      sup: Boolean(plan.citations[chosen].to.sup),
      listed: entryOf(plan, citation.refs[0]).segments,
    };
  }
  return examples;
}

export function createStylesView({
  panelEl, enabled = () => false, getRecord = () => null, articleState = () => 'absent', sheet = () => null,
  onChoose = () => {}, showArticle = () => {}, findEntry = () => {}, storage = browserStorage(),
}) {
  const cache = new Map();

  function storedStyle() {
    const id = readJson(STYLE_KEY, 'vantorel', storage);
    return STYLES.some((s) => s.id === id) ? id : 'vantorel';
  }

  const currentStyle = () => (enabled() ? storedStyle() : 'vantorel');

  function chooseStyle(id) {
    if (STYLES.some((s) => s.id === id)) writeJson(STYLE_KEY, id, storage);
  }

  function examplesFor(record) {
    const key = `${record.pdfKey}|${record.analyzedAt}|${record.referenceFields?.outcomes?.length ?? 0}|${record.referenceFields?.complete === true}`;
    if (!cache.has(key)) {
      cache.clear();
      cache.set(key, styleExamples(record));
    }
    return cache.get(key);
  }

  function exampleMarkup(example) {
    if (!example) return '';
    const cited = example.sup ? html`<sup>${example.cited}</sup>` : example.cited;
    return html`<span class="sty-example"><span class="sty-example-head">Cited</span> <span class="sty-cited">${cited}</span></span>
<span class="sty-example"><span class="sty-example-head">Listed</span> <span class="sty-listed">${segmentMarkup(example.listed)}</span></span>`;
  }

  function styleButton(style, chosen, examples) {
    const on = style.id === chosen;
    return html`<button type="button" class="sty-option" role="radio" aria-checked="${String(on)}" tabindex="${on ? '0' : '-1'}" data-style="${style.id}">
<span class="sty-name">${style.name}${on ? icon('check2', 'sty-tick') : ''}</span><span class="sty-note">${style.note}</span>${exampleMarkup(examples?.[style.id])}</button>`;
  }

  function leftMarkup(plan) {
    const left = (plan?.entries ?? []).filter((e) => !e.segments);
    if (left.length === 0) return '';
    return html`<div class="sty-left"><h3 class="sty-left-head">Left as printed · ${left.length}</h3>
${left.map((e) => html`<button type="button" class="sty-left-entry" data-ref="${e.number}">${e.printed}</button>`)}</div>`;
  }

  function render() {
    if (!panelEl) return;
    const record = getRecord();
    const state = articleState();
    if (!record?.pdfKey) {
      setHtml(panelEl, html`<p class="sty-empty">Open a manuscript to set it in a journal’s style.</p>`);
      return;
    }
    if (state === 'absent') {
      setHtml(panelEl, html`<p class="sty-empty">This manuscript has no formatted version, so there is no page to set in a style.</p>`);
      return;
    }
    const chosen = currentStyle();
    const examples = examplesFor(record);
    const sheetEl = sheet();
    const note = noteShown(sheetEl);
    setHtml(panelEl, html`${state === 'pending' ? html`<p class="sty-pending">The manuscript is being formatted. A style chosen now is the one it opens in.</p>` : ''}
<div class="sty-options" role="radiogroup" aria-label="Journal style">${STYLES.map((s) => styleButton(s, chosen, examples))}</div>
${note ? html`<p class="sty-status">${note}</p>` : ''}${leftMarkup(sheetEl?.dataset.style === chosen ? sheetPlan(sheetEl) : null)}
<p class="sty-closing">${CLOSING}</p>`);
  }

  function choose(id) {
    chooseStyle(id);
    onChoose(currentStyle());
    showArticle();
    render();
    panelEl.querySelector(`.sty-option[data-style="${styleOf(id).id}"]`)?.focus();
  }

  panelEl?.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const option = target?.closest('.sty-option');
    if (option) {
      choose(option.dataset.style);
      return;
    }
    const entry = target?.closest('.sty-left-entry');
    if (entry) {
      showArticle();
      findEntry(Number(entry.dataset.ref), entry.textContent);
    }
  });
  panelEl?.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const option = event.target instanceof Element ? event.target.closest('.sty-option') : null;
    if (!option) return;
    event.preventDefault();
    const at = STYLES.findIndex((s) => s.id === option.dataset.style);
    const next = (at + (event.key === 'ArrowDown' ? 1 : -1) + STYLES.length) % STYLES.length;
    choose(STYLES[next].id);
  });
  globalThis.addEventListener?.(READING_EVENT, () => render());

  return { render, currentStyle, chooseStyle, styleName: () => styleOf(currentStyle()).name };
}
