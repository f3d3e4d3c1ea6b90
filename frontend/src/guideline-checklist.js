// The checklist page of the guideline views: an overview of outcomes with a filter, the sections
// with their tally bars, the item rows and the item page.
import { html } from './html.js';
import { icon } from './icons.js';
import { slideReveal } from './motion.js';
import { elementOf, outcomeFilter } from './results-blocks.js';
import { spinner } from './spinner.js';
import {
  BAR_ORDER, OUTCOMES, OUTCOME_ORDER, emptyTally, isChecked, outcomeOf, plural, tallySections, tallySentence, tallyTotal,
} from './guideline-tally.js';

const DEFAULT_ABOUT = 'Each item is judged by the local model from the manuscript’s text. Open a section to read its items, and an item for the passage it rests on.';
const TALLY_WORDS = { yes: 'met', unclear: 'unclear', no: 'not met', na: 'N/A', pending: 'pending' };

// Which item details and which sections are open; kept for the page's lifetime.
const openItems = new Set();
const openSections = new Set();

const list = (value) => (Array.isArray(value) ? value : []);

export function statusMark(status, extra = '') {
  const o = OUTCOMES[outcomeOf(status)];
  return html`<span class="gl-mark ${o.cls}${extra ? ` ${extra}` : ''}" role="img" aria-label="${o.label}" data-tip="${o.label}">${icon(o.icon)}</span>`;
}

// The small bar of a tally: one segment per non-zero count, its share of the total as width.
export function tallyBar(t) {
  const total = tallyTotal(t);
  if (total === 0) return '';
  const keys = [...BAR_ORDER, 'pending'].filter((k) => t[k] > 0);
  const tip = keys.map((k) => `${t[k]} ${TALLY_WORDS[k]}`).join(' · ');
  return html`<span class="gl-tally" role="img" aria-label="${tip}" data-tip="${tip}">${keys.map((k) => html`<span class="gl-tally-seg" data-seg="${k}"
style="width: ${((t[k] / total) * 100).toFixed(2)}%"></span>`)}</span>`;
}

export const runningBar = (label) => html`<span class="gl-tally is-running" role="img" aria-label="${label}" data-tip="${label}"></span>`;

function itemDetails(item) {
  const question = String(item.question ?? '');
  const parts = [];
  if (item.evidence) {
    parts.push(html`<h5 class="gl-detail-head">In the manuscript</h5><button type="button" class="gl-evidence" data-tip="Show this passage in the manuscript">
<span class="gl-evidence-text">“${item.evidence}”</span>${item.where ? html`<span class="gl-evidence-where">${item.where}</span>` : ''}${icon('arrow-right')}</button>`);
  }
  if (question && question !== item.name) parts.push(html`<h5 class="gl-detail-head">What was checked</h5><p class="gl-detail-text">${question}</p>`);
  if (item.background) parts.push(html`<h5 class="gl-detail-head">Why it matters</h5><p class="gl-detail-text">${item.background}</p>`);
  return html`${parts}`;
}

function wireEvidence(root, item, tools) {
  root.querySelector('.gl-evidence')?.addEventListener('click', (event) => {
    event.stopPropagation();
    tools.locateQuote?.(item.evidence);
  });
}

const itemName = (item) => `${item.name || item.item_id || 'Item'}${item.optional ? ' (optional)' : ''}`;

export function itemPageView(item, title) {
  return {
    title,
    build(body, tools = {}) {
      const o = OUTCOMES[outcomeOf(item.status)];
      const page = elementOf(html`<article class="gl-item-page ${o.cls}">
<p class="gl-item-status">${statusMark(item.status)}<span>${o.label}</span></p>
<h3 class="gl-item-page-name">${itemName(item)}</h3>${item.comment ? html`<p class="gl-finding">${item.comment}</p>` : ''}
<div class="gl-details">${itemDetails(item)}</div></article>`);
      wireEvidence(page, item, tools);
      body.append(page);
    },
  };
}

function itemRow(item, { sectionTitle, expanded, tools, summaryLabel }) {
  const status = outcomeOf(item.status);
  const drill = typeof tools.openSubView === 'function' && !expanded;
  const id = String(item.item_id ?? '');
  const open = expanded || (!drill && openItems.has(id));
  const row = elementOf(html`<div class="gl-item ${OUTCOMES[status].cls}" data-outcome="${status}">
<button type="button" class="gl-item-head"${drill ? '' : html` aria-expanded="${String(open)}"`}>${statusMark(status)}
<span class="gl-item-text"><span class="gl-item-name">${itemName(item)}</span><span class="gl-item-sum">${summaryLabel ? html`<b class="gl-sum-label">${summaryLabel}</b> ` : ''}${item.comment || item.question || ''}</span></span>
${icon(drill ? 'chevron-right' : 'chevron-down', 'gl-item-chev')}</button>
${drill ? '' : html`<div class="gl-details"${open ? '' : html` hidden`}>${itemDetails(item)}</div>`}</div>`);
  const head = row.querySelector('.gl-item-head');
  if (drill) {
    head.addEventListener('click', () => tools.openSubView(itemPageView(item, sectionTitle || item.name || 'Item')));
    return row;
  }
  row.classList.toggle('is-open', open);
  head.addEventListener('click', () => {
    const now = head.getAttribute('aria-expanded') !== 'true';
    head.setAttribute('aria-expanded', String(now));
    row.classList.toggle('is-open', now);
    if (now) openItems.add(id);
    else openItems.delete(id);
    slideReveal(row.querySelector('.gl-details'), now);
  });
  wireEvidence(row, item, tools);
  return row;
}

function sectionElement(group, tools, summaryLabel) {
  const checked = isChecked(group.section);
  const items = checked ? group.section.items : [];
  const count = checked ? items.length : Number(group.section?.total) || 0;
  const title = String(group.title ?? '');
  const open = Boolean(group.open) || openSections.has(title);
  const bar = checked ? tallyBar(tallySections([group.section])) : runningBar('Evaluating…');
  const el = elementOf(html`<details class="gl-sec${checked ? '' : ' is-running'}" data-outcome-group${open ? html` open` : ''}>
<summary class="gl-sec-head"><span class="gl-sec-title">${title}</span> <span class="gl-sec-count">${plural(count, 'item')}</span>${bar}</summary>
<div class="gl-sec-body">${checked ? '' : html`<p class="gl-evaluating">${spinner()}<span>evaluating…</span></p>`}</div></details>`);
  const body = el.querySelector('.gl-sec-body');
  for (const item of items) body.append(itemRow(item, { sectionTitle: title, expanded: Boolean(group.open), tools, summaryLabel }));
  el.querySelector('summary').addEventListener('click', () => {
    if (el.open) openSections.delete(title);
    else openSections.add(title);
  });
  return el;
}

function overviewCard(t, noun) {
  const total = tallyTotal(t);
  const sentence = tallySentence(t).text;
  const shown = BAR_ORDER.filter((k) => t[k] > 0);
  const stats = OUTCOME_ORDER.filter((k) => t[k] > 0).map((k) => {
    const label = k === 'na' ? 'n/a' : OUTCOMES[k].sentence;
    return html`<button type="button" class="gl-stat" data-pick="${k}" data-tone="${OUTCOMES[k].tone}"
data-tip="${OUTCOMES[k].sentence}: show only these"><b>${t[k]}</b> ${label}</button>`;
  });
  return elementOf(html`<section class="registry-card is-done au-overview gl-overview gl-checklist">
<p class="gl-total">${total === 1 ? `1 ${noun.one}` : `${total} ${noun.many}`}</p>
<div class="gl-bar" role="img" aria-label="${sentence}">${shown.map((k) => html`<span class="gl-bar-seg" data-seg="${k}" style="flex: ${t[k]}"></span>`)}</div>
<div class="gl-stats">${stats}</div></section>`);
}

function aboutNote({ about, note, url }) {
  const text = about ?? `${note ? `${note} ` : ''}${DEFAULT_ABOUT}`;
  return elementOf(html`<p class="gl-about">${text}${url ? html` <a class="gl-link" href="${url}" target="_blank" rel="noopener noreferrer">The published checklist</a>` : ''}</p>`);
}

// Builds the page into any element; noun {one, many} names what is counted, and summaryLabel
// leads each item's summary line.
export function buildChecklist(body, { groups, note = '', url = '', initial = null }, {
  noun = { one: 'checklist item', many: 'checklist items' }, about = null, tools = {}, summaryLabel = '',
} = {}) {
  const all = list(groups);
  const t = all.reduce((sum, g) => (isChecked(g.section) ? tallySections([g.section], sum) : sum), emptyTally());
  const card = overviewCard(t, noun);
  const sections = elementOf(html`<div class="gl-sections"></div>`);
  for (const group of all) sections.append(sectionElement(group, tools, summaryLabel));
  body.append(card, aboutNote({ about, note, url }), sections);

  const stats = [...card.querySelectorAll('.gl-stat')];
  const facets = OUTCOME_ORDER.map((k) => ({ key: k, label: OUTCOMES[k].facet, tone: OUTCOMES[k].tone }));
  const mark = (key) => {
    for (const stat of stats) stat.classList.toggle('is-on', stat.dataset.pick === key);
  };
  const filter = outcomeFilter(sections, {
    id: 'checklist', facets, noun: noun.many.replace(/^checklist /, ''), initial, onChange: mark,
  });
  if (!filter) {
    for (const stat of stats) stat.disabled = true;
    return body;
  }
  card.after(filter);
  mark(filter.current());
  for (const stat of stats) {
    stat.addEventListener('click', () => {
      filter.showOutcome(stat.dataset.pick === filter.current() ? 'all' : stat.dataset.pick);
    });
  }
  return body;
}

export function checklistView({ title, groups, note = '', url = '', initial = null }) {
  return {
    title,
    build(body, tools = {}) {
      buildChecklist(body, { groups, note, url, initial }, { tools });
    },
  };
}

const checkedSections = (guide) => list(guide?.sections).filter(isChecked);

export function guidelineChecklist(guide) {
  return checklistView({
    title: guide?.name ?? '',
    groups: checkedSections(guide).map((s) => ({ title: s.section, section: s })),
    note: guide?.matchReason ?? '',
    url: guide?.url ?? '',
  });
}

const groupsOf = (result) => list(result?.guides).flatMap((g) => checkedSections(g)
  .map((s) => ({ title: `${g.name} · ${s.section}`, section: s })));

export function checkChecklist(plugin, result, initial = null) {
  return checklistView({ title: plugin.label, groups: groupsOf(result), initial });
}

export function allChecksChecklist(results, initial = null) {
  return checklistView({ title: 'Guidelines', groups: results.flatMap(groupsOf), initial });
}
