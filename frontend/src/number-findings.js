// The Number consistency place: the number findings of the analysis, each with the places it
// stands in the manuscript, and what the number checks read. The finding item and the "What was
// checked" fold are shared with the results panel's "Inconsistent numbers" view.
import { html } from './html.js';
import { icon } from './icons.js';
import { plural } from './limits.js';
import { platformText } from './platform.js';
import { elementOf } from './results-blocks.js';

export const NUMBER_KINDS = [
  ['intervals', 'interval', 'intervals', 'Each estimate lies inside its confidence interval'],
  ['percentages', 'percentage', 'percentages', 'k/n (x%) is its fraction'],
  ['statistics', 'test statistic', 'test statistics', 't, F, χ² and z give the p-value printed beside them'],
  ['significance', 'claim of significance', 'claims of significance', '“Significant” (or not) agrees with its p-value'],
  ['arms', 'arm total', 'arm totals', 'The arms add up to the number randomized'],
  ['randomized', 'number randomized', 'numbers randomized', 'The abstract randomized the number the body did'],
  ['twice', 'repeated result', 'repeated results', 'A result printed twice is printed the same'],
  ['tables', 'table cell', 'table cells', 'Table percentages and totals add up'],
  ['grim', 'mean of whole-number scores', 'means of whole-number scores', 'A mean is possible for whole-number scores'],
  ['abstractResults', 'abstract result', 'abstract results', 'The abstract’s results match the body’s (AI model)'],
  ['counts', 'count across sections', 'counts across sections', 'Counts of one thing agree across sections (AI model)'],
].map(([key, one, many, what]) => ({ key, one, many, what }));

const NOTHING_READ = 'Nothing in this manuscript is in a form these checks read.';
const NOT_COUNTED = 'This manuscript was analysed before the checks counted what they read.';
const HOW = [
  'Each check holds a number to another it must agree with: an estimate to its confidence interval, a percentage to its count, a p-value to its test statistic.',
  'Only numbers that cannot all be right are reported. Rounding is allowed for: a difference that rounding explains is not a finding.',
  platformText('Two checks use the AI model on this Mac to find where the body reports the same result as the abstract. The app then checks the model’s answer against the text itself.'),
];

const countOf = (checked, key) => (Number.isFinite(Number(checked?.[key])) ? Math.max(0, Number(checked[key])) : 0);
const hasCounts = (checked) => checked !== null && typeof checked === 'object' && !Array.isArray(checked);

// The sum of the counts over all kinds, missing ones as 0.
export const totalChecked = (checked) => NUMBER_KINDS.reduce((sum, k) => sum + countOf(checked, k.key), 0);

const text = (v) => (typeof v === 'string' ? v.trim() : '');

// What a place's button reads: the table cell's labels in bold then the snippet, or the label in
// bold then the snippet in ellipses.
export function placeMarkup(place) {
  const label = text(place?.label);
  const snippet = text(place?.snippet);
  const cell = place?.table;
  if (cell && typeof cell === 'object') {
    const col = text(cell.colLabel);
    return html`<b>${label}, ${text(cell.rowLabel)}${col ? ` · ${col}` : ''}</b> ${snippet}`;
  }
  return html`<b>${label}</b> …${snippet}…`;
}

const placeTarget = (place) => (place?.table && typeof place.table === 'object'
  ? { page: place.table.page, l: place.table.l, t: place.table.t, w: place.table.w, h: place.table.h, snippet: text(place.snippet) }
  : { snippet: text(place?.snippet), within: 'body' });

export function findingItem(finding, jump) {
  const headline = text(finding?.headline);
  const summary = text(finding?.summary);
  const places = Array.isArray(finding?.places) ? finding.places : [];
  const item = elementOf(html`<div class="usage-item nc-item" data-check="${text(finding?.check)}">
<div class="pick-name nc-title">${headline || summary}</div>${headline && summary ? html`<div class="pick-sub nc-summary">${summary}</div>` : ''}
${text(finding?.calc) ? html`<div class="nc-calc">${text(finding.calc)}</div>` : ''}<div class="nc-places"></div></div>`);
  const holder = item.querySelector('.nc-places');
  for (const place of places) {
    const button = elementOf(html`<button type="button" class="usage-jump nc-place" data-tip="Show it in the manuscript">${placeMarkup(place)}</button>`);
    button.addEventListener('click', () => jump(placeTarget(place)));
    holder.append(button);
  }
  return item;
}

function checkedTable(checked) {
  const shown = NUMBER_KINDS.filter((k) => countOf(checked, k.key) > 0);
  return html`<table class="nc-table"><tbody>${shown.map((k) => {
    const n = countOf(checked, k.key);
    return html`<tr><td class="nc-n">${n}</td><td>${plural(n, k.one, k.many)}</td><td>${k.what}</td></tr>`;
  })}</tbody></table>`;
}

const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);

// The list of findings (or the empty result when asked for) and the folded "What was checked".
export function checkedFold(listEl, checked, { sayEmpty = false } = {}) {
  const out = document.createElement('div');
  out.className = 'nc-checked';
  const counted = hasCounts(checked);
  const total = totalChecked(counted ? checked : null);
  if (listEl && listEl.children.length > 0) out.append(listEl);
  else if (sayEmpty) {
    out.append(elementOf(html`<p class="usage-empty nc-empty">${counted && total === 0 ? 'Nothing here is in a form these checks read.' : 'No number in this manuscript contradicts another.'}</p>`));
  }
  let here = html`<p class="nc-note">${NOT_COUNTED}</p>`;
  if (counted) here = total > 0 ? checkedTable(checked) : html`<p class="nc-note">${NOTHING_READ}</p>`;
  const fold = elementOf(html`<details class="nc-fold"><summary class="nc-fold-head">What was checked${counted ? html`<span class="nc-fold-total">${total} numbers</span>` : ''}</summary>
<div class="nc-fold-body"><h5>Checked in this manuscript</h5>${here}<h5>How the checks work</h5>${HOW.map((p) => html`<p>${p}</p>`)}
<table class="nc-table nc-every"><thead><tr><th>Every check</th><th>Here</th></tr></thead><tbody>${NUMBER_KINDS.map((k) => {
    const n = countOf(checked, k.key);
    return html`<tr><td><b>${capital(k.many)}</b> · ${k.what}</td><td class="nc-here">${counted && n > 0 ? String(n) : '–'}</td></tr>`;
  })}</tbody></table></div></details>`);
  out.append(fold);
  return out;
}

const drawn = new WeakMap();

// Draws the place, only when what it shows has changed since it was last drawn.
export function numbersPlace(el, crosscheck, reading, jump) {
  if (!el) return;
  const findings = Array.isArray(crosscheck?.numbers) ? crosscheck.numbers : [];
  const checked = crosscheck?.numbersChecked ?? null;
  const last = drawn.get(el);
  const present = Boolean(crosscheck);
  if (last && last.present === present && last.reading === Boolean(reading) && last.findings === (crosscheck?.numbers ?? null) && last.checked === checked) return;
  drawn.set(el, { present, reading: Boolean(reading), findings: crosscheck?.numbers ?? null, checked });
  if (!present) {
    el.replaceChildren(elementOf(html`<div class="np-card"><h3 class="np-title">Not checked yet</h3>
<p class="np-sub">${reading ? 'Checked once the manuscript has been read.' : 'The manuscript has not been read.'}</p></div>`));
    return;
  }
  const counted = hasCounts(checked);
  const total = totalChecked(counted ? checked : null);
  const n = findings.length;
  let title = 'Nothing to check';
  if (n > 0) title = `${n} ${plural(n, 'inconsistency', 'inconsistencies')} found`;
  else if (total > 0) title = 'No inconsistencies found';
  let sub = '';
  if (total > 0) sub = `${total} numbers checked against each other`;
  else if (counted) sub = NOTHING_READ;
  const clear = n === 0 && total > 0;
  const card = elementOf(html`<div class="np-card${clear ? ' is-clear' : ''}"><h3 class="np-title">${clear ? icon('check-circle-fill') : ''}${title}</h3>${sub ? html`<p class="np-sub">${sub}</p>` : ''}</div>`);
  const list = elementOf(html`<div class="usage-list iv-list np-list"></div>`);
  for (const f of findings) list.append(findingItem(f, jump));
  el.replaceChildren(card, checkedFold(list, checked));
}
