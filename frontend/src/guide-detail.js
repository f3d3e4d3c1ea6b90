// A guideline's sheet, which slides over a guideline list: its items, background and references;
// and the list's entry that opens it.
import { html } from './html.js';
import { icon } from './icons.js';
import { prefersReducedMotion, slideReveal } from './motion.js';
import { elementOf } from './results-blocks.js';
import { plural } from './guideline-tally.js';

const CLOSE_MS = 600;
const PROVENANCE = 'These items are Vantorel’s own wording, based on the guideline as its authors published it (see References). Vantorel is not affiliated with or endorsed by them.';
const REFERENCES_NOTE = 'Vantorel keeps the published source visible, so every item it checks can be traced back to the group that wrote it.';

const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (value === null || value === undefined ? '' : String(value).trim());

export function guidelineEntry({ name, sub, count, matched = false, onOpen }) {
  const n = Number(count) > 0 ? plural(Number(count), 'item') : '';
  const entry = elementOf(html`<button type="button" class="ga-item ga-item-open${matched ? ' is-matched' : ''}">
<span class="ga-name">${name}${matched ? html` <span class="ga-matched">Matched</span>` : ''}</span>
${sub && sub !== name ? html`<span class="ga-sub">${sub}</span>` : ''}
<span class="ga-foot"><span class="ga-count">${n}</span>${icon('arrow-right', 'ga-arrow')}</span></button>`);
  entry.addEventListener('click', () => onOpen?.());
  return entry;
}

// A background value as lines: lists joined by ", ", an object as "{key}: {value}" lines.
function backgroundLines(value) {
  if (Array.isArray(value)) return [value.map(text).filter(Boolean).join(', ')].filter(Boolean);
  if (value && typeof value === 'object') {
    return Object.entries(value).map(([key, v]) => [key, Array.isArray(v) ? v.map(text).filter(Boolean).join(', ') : text(v)])
      .filter(([, v]) => v !== '').map(([key, v]) => `${key}: ${v}`);
  }
  return [text(value)].filter(Boolean);
}

function itemFold(item) {
  const facts = [item.item_optional ? 'Optional' : 'Required'];
  if (text(item.item_expected_location)) facts.push(`Expected in: ${text(item.item_expected_location)}`);
  const quote = text(item.item_source_quote);
  const part = (head, body) => (text(body) ? html`<h5 class="gv-fold-head">${head}</h5><p class="gv-fold-text">${body}</p>` : '');
  return html`<div class="gv-fold" hidden><p class="gv-facts">${facts.join(' · ')}</p>
${part('How it is checked', item.item_extraction_instruction)}${part('Why it matters', item.item_question_background)}
${quote ? html`<h5 class="gv-fold-head">${item.item_source_verified ? 'The guideline’s own wording · verified against the source' : 'The guideline’s own wording'}</h5>
<blockquote class="gv-quote">${quote}</blockquote>` : ''}</div>`;
}

function itemsTab(record) {
  const sections = list(record.Checklist).filter((s) => list(s?.items).length > 0);
  if (sections.length === 0) return html`<p class="gv-empty">This guideline has no checklist items in the bundled catalog.</p>`;
  return html`<p class="gv-provenance">${icon('info-circle')}<span>${PROVENANCE}</span></p>
${sections.map((s) => html`<section class="gv-section"><h4 class="gv-section-head">${s.section}
<span class="gv-section-count" data-tip="${plural(s.items.length, 'item')}">${s.items.length}</span></h4>
<ol class="gv-items">${s.items.map((item) => html`<li class="gv-item"><button type="button" class="gv-item-head" aria-expanded="false">
<span class="gv-item-name">${text(item.item_name) || item.item_id}</span><span class="gv-item-question">${item.item_question}</span></button>${itemFold(item)}</li>`)}</ol></section>`)}`;
}

function backgroundTab(record) {
  const rows = [['What it is', record.Description], ['Aim', record.Aim], ['Scope', record.Scope],
    ['Applies to', record.StudyType ?? record.ManuscriptType], ['Keywords', record.Keywords]]
    .map(([label, value]) => [label, backgroundLines(value)]).filter(([, lines]) => lines.length > 0);
  if (rows.length === 0) return html`<p class="gv-empty">No background is recorded for this guideline.</p>`;
  return html`<dl class="gv-background">${rows.map(([label, lines]) => html`<div class="gv-row"><dt>${label}</dt>
<dd>${lines.map((line) => html`<span class="gv-line">${line}</span>`)}</dd></div>`)}</dl>`;
}

function referencesTab(record) {
  const primary = record.references?.primary;
  const description = text(primary?.description);
  const url = text(primary?.url);
  const source = description || url
    ? html`${description ? html`<cite class="gv-cite">${description}</cite>` : ''}${url
      ? html`<a class="gv-link" href="${url}" target="_blank" rel="noopener noreferrer">Read the original guideline</a>` : ''}`
    : html`<p class="gv-empty">No source is recorded for this guideline in the bundled catalog yet.</p>`;
  return html`<p class="gv-note">${REFERENCES_NOTE}</p>${source}`;
}

const TABS = [['items', 'Items', itemsTab], ['background', 'Background', backgroundTab], ['references', 'References', referencesTab]];

function wireTabs(sheet) {
  const tabs = [...sheet.querySelectorAll('.gv-tab')];
  const panels = [...sheet.querySelectorAll('.gv-panel')];
  const choose = (key) => {
    for (const tab of tabs) {
      const on = tab.dataset.tab === key;
      tab.setAttribute('aria-selected', String(on));
      tab.classList.toggle('active', on);
      tab.tabIndex = on ? 0 : -1;
    }
    for (const panel of panels) panel.hidden = panel.dataset.tab !== key;
  };
  for (const tab of tabs) tab.addEventListener('click', () => choose(tab.dataset.tab));
  choose('items');
}

function wireItems(sheet) {
  for (const head of sheet.querySelectorAll('.gv-item-head')) {
    head.addEventListener('click', () => {
      const open = head.getAttribute('aria-expanded') !== 'true';
      head.setAttribute('aria-expanded', String(open));
      head.closest('.gv-item').classList.toggle('is-open', open);
      slideReveal(head.nextElementSibling, open);
    });
  }
}

export function guidelineSheet(record, { onBack = null, backLabel = 'All guidelines' } = {}) {
  const name = text(record?.Name) || text(record?.id);
  const longName = text(record?.LongName);
  const count = list(record?.Checklist).reduce((n, s) => n + list(s?.items).length, 0);
  const sheet = elementOf(html`<article class="gv-sheet">
<header class="gv-head">${onBack ? html`<button type="button" class="gv-back btn--quiet btn-sm" data-tip="Back to ${backLabel} (Esc)"
aria-label="Back to ${backLabel}">${icon('chevron-double-left')}<span>${backLabel}</span></button>` : ''}
<h3 class="gv-name">${name}</h3>${longName && longName !== name ? html`<p class="gv-longname">${longName}</p>` : ''}</header>
<div class="gv-tabs" role="tablist" aria-label="About this guideline">${TABS.map(([key, label]) => html`<button type="button" class="gv-tab" role="tab"
data-tab="${key}">${label}${key === 'items' && count > 0 ? html` <span class="gv-tab-count">${count}</span>` : ''}</button>`)}</div>
${TABS.map(([key, , draw]) => html`<div class="gv-panel" role="tabpanel" data-tab="${key}">${draw(record ?? {})}</div>`)}
</article>`);
  sheet.querySelector('.gv-back')?.addEventListener('click', () => onBack());
  wireTabs(sheet);
  wireItems(sheet);
  return sheet;
}

const stageOf = (listEl) => listEl.closest('.guides-stage') ?? listEl.parentElement;
const sliderOf = (listEl) => stageOf(listEl)?.querySelector(':scope > .gv-slider') ?? null;
const modalOf = (listEl) => listEl.closest('.report-modal, [role="dialog"]');

export function closeSheet(listEl, { instant = false } = {}) {
  const slider = sliderOf(listEl);
  listEl.inert = false;
  modalOf(listEl)?.classList.remove('has-detail');
  if (!slider) return;
  if (instant || prefersReducedMotion() || !slider.classList.contains('is-open')) {
    slider.remove();
    return;
  }
  slider.classList.replace('is-open', 'is-closing');
  const remove = () => slider.remove();
  slider.addEventListener('transitionend', remove, { once: true });
  setTimeout(remove, CLOSE_MS);
}

export function openSheet(listEl, record, { backLabel } = {}) {
  closeSheet(listEl, { instant: true });
  const slider = document.createElement('div');
  slider.className = 'gv-slider';
  const sheet = guidelineSheet(record, { backLabel, onBack: () => closeSheet(listEl) });
  slider.append(sheet);
  stageOf(listEl).append(slider);
  listEl.inert = true;
  modalOf(listEl)?.classList.add('has-detail');
  requestAnimationFrame(() => requestAnimationFrame(() => {
    if (!slider.isConnected) return;
    slider.classList.add('is-open');
    sheet.querySelector('.gv-back')?.focus({ preventScroll: true });
  }));
  return slider;
}
