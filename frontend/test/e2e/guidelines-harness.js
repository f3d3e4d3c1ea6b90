// The guideline views on a page of their own: window.card(result, flags) draws Essential's card
// for a result, window.sheets opens and closes guideline sheets over a list, and
// window.checklist(groups) builds a checklist page into #panel.
import EASE from '../../src/ease-data.js';
import { essentialGuidelines } from '../../src/essential-guidelines.js';
import { closeSheet, openSheet } from '../../src/guide-detail.js';
import { buildChecklist } from '../../src/guideline-checklist.js';
import { dashboardView, drawCheckCard, drawGuidelineSummary } from '../../src/guideline-panel.js';

const byId = (id) => document.getElementById(id);

window.card = (result, flags = {}) => {
  const el = byId('card');
  drawCheckCard(el, essentialGuidelines, result, flags);
  const ring = el.querySelector('.gl-ring');
  const bar = el.querySelector('.gl-progress');
  const text = (selector) => el.querySelector(selector).textContent.replace(/\s+/g, ' ').trim();
  return {
    state: el.dataset.state,
    figure: text('.gl-figure'),
    note: text('.gl-card-note'),
    centre: `${text('.gl-ring-num')} ${text('.gl-ring-unit')}`.trim(),
    ring: [ring.classList.contains('is-spinning'), ring.classList.contains('show-icon')],
    segments: [...el.querySelectorAll('.gl-ring-seg')].map((c) => [c.dataset.seg, c.getAttribute('stroke-dasharray'), c.getAttribute('stroke-dashoffset')]),
    bar: bar.hidden ? null : { indeterminate: bar.classList.contains('is-indeterminate'), now: bar.getAttribute('aria-valuenow'), width: bar.querySelector('.gl-progress-fill').style.width },
    tip: el.dataset.tip,
    label: el.getAttribute('aria-label'),
  };
};

window.located = [];
window.checklist = (groups, options = {}) => {
  const panel = byId('panel');
  panel.replaceChildren();
  buildChecklist(panel, { groups, ...options }, { tools: { locateQuote: (text) => window.located.push(text) } });
};

window.sheets = {
  records: EASE,
  open: (n) => openSheet(byId('list'), EASE[n], { backLabel: 'Essential guidelines' }),
  close: (instant = false) => closeSheet(byId('list'), { instant }),
};

// checks: [{result, running}] of Essential; the summary's texts and marks.
window.summary = (checks, options = {}) => {
  const el = byId('summary');
  drawGuidelineSummary(el, checks.map((c) => ({ plugin: essentialGuidelines, ...c })), options);
  const text = (e) => e?.textContent.replace(/\s+/g, ' ').trim() ?? null;
  return {
    hidden: el.hidden,
    clear: el.classList.contains('is-clear'),
    title: text(el.querySelector('.gl-sum-title')),
    meta: [...el.querySelectorAll('.gl-sum-meta > span')].map(text),
    body: text(el.querySelector('.gl-sum-body')),
  };
};

// Essential's dashboard for a result, built into #panel; answers its area's state and text.
window.dashboard = (result, running = false, paused = false) => {
  const panel = byId('panel');
  panel.replaceChildren();
  dashboardView(essentialGuidelines, {
    getResult: () => result, isRunning: () => running, wasPaused: () => paused, run() {}, pause() {}, browse() {}, subscribe: () => () => {},
  }).build(panel);
  const area = panel.querySelector('.gl-dash-area');
  return [area.dataset.state, area.textContent.replace(/\s+/g, ' ').trim()];
};
