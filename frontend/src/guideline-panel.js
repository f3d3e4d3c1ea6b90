// The guideline checks in the Guidelines place and the results panel: the summary at the head of
// the place, one card per check, and a check's dashboard with its ring, its guidelines and its
// Pause or Run again. The views read results; they never change one.
import { html, raw, setHtml } from './html.js';
import { icon } from './icons.js';
import { platformText } from './platform.js';
import { areaRow, elementOf, onActivate } from './results-blocks.js';
import { spinner } from './spinner.js';
import { allChecksChecklist, checkChecklist, guidelineChecklist, tallyBar } from './guideline-checklist.js';
import {
  BAR_ORDER, OUTCOMES, OUTCOME_ORDER, checkIcon, checkState, isChecked, isFinished, kickerOf, percentOf, plural,
  progressLine, ringSegments, shortLabelOf, tallyGuide, tallyHeadline, tallyResult, tallySentence, tallyTotal,
} from './guideline-tally.js';
import { timeLeft } from './checklist-engine.js';

const list = (value) => (Array.isArray(value) ? value : []);
const RING = 'cx="21" cy="21" r="17" pathLength="100"';

// --- rings and bars ---------------------------------------------------------------------------

export function ringMarkup(plugin, { hero = false } = {}) {
  const circle = (cls, extra = '') => `<circle class="${cls}" ${RING}${extra}></circle>`;
  const svg = `<svg class="gl-ring-svg" viewBox="0 0 42 42" aria-hidden="true">${circle('gl-ring-track')}${
    BAR_ORDER.map((k) => circle('gl-ring-seg', ` data-seg="${k}" stroke-dasharray="0 100"`)).join('')}${circle('gl-ring-spin', ' stroke-dasharray="25 75"')}</svg>`;
  return html`<span class="gl-ring${hero ? ' gl-ring--hero' : ''}">${raw(svg)}<span class="gl-ring-centre">
<b class="gl-ring-num"></b> <span class="gl-ring-unit"></span>${icon(checkIcon(plugin), 'gl-ring-icon')}</span></span>`;
}

// Sets a ring's segments, centre and flags.
export function setRing(ring, t, { num = '', unit = '', spinning = false, showIcon = false } = {}) {
  for (const seg of ringSegments(t)) {
    const circle = ring.querySelector(`.gl-ring-seg[data-seg="${seg.key}"]`);
    circle.setAttribute('stroke-dasharray', `${seg.share.toFixed(2)} ${(100 - seg.share).toFixed(2)}`);
    circle.setAttribute('stroke-dashoffset', (-seg.before).toFixed(2));
  }
  ring.querySelector('.gl-ring-num').textContent = num;
  ring.querySelector('.gl-ring-unit').textContent = unit;
  ring.classList.toggle('is-spinning', spinning);
  ring.classList.toggle('show-icon', showIcon);
}

export function progressMarkup() {
  return html`<div class="gl-progress" role="progressbar" aria-valuemin="0" aria-valuemax="100"><span class="gl-progress-fill"></span></div>`;
}

export function setProgress(bar, percent, { indeterminate = false } = {}) {
  bar.classList.toggle('is-indeterminate', indeterminate);
  const fill = bar.querySelector('.gl-progress-fill');
  if (indeterminate) {
    bar.removeAttribute('aria-valuenow');
    fill.style.width = '100%';
    return;
  }
  bar.setAttribute('aria-valuenow', String(percent));
  fill.style.width = `${Math.max(3, percent)}%`;
}

// --- what a check shows -----------------------------------------------------------------------

// {state, tally, figure, unit, note, num, numUnit, spinning, showIcon, bar}
export function cardFacts(plugin, result, { running = false, paused = false, failed = false, analysing = false } = {}) {
  const state = checkState(result, running);
  const t = tallyResult(result);
  const progress = result?.progress;
  const facts = { state, tally: t, figure: '', unit: '', note: '', num: '', numUnit: '', spinning: false, showIcon: false, bar: null };
  if (state === 'idle') {
    facts.figure = failed ? 'Did not finish' : paused ? 'Paused' : analysing ? 'Pending…' : 'Not checked yet';
    facts.note = failed || paused ? 'Open to run it again' : analysing ? 'Waits for the manuscript to be read'
      : plugin.cardNote ?? 'Open to see what it checks, and run it';
    facts.showIcon = true;
  } else if (state === 'matching') {
    Object.assign(facts, { figure: 'Finding…', note: 'The guidelines this study fits', spinning: true, bar: { indeterminate: true } });
  } else if (state === 'running') {
    const measured = Boolean(progress) && tallyTotal(t) > 0;
    facts.figure = 'Checking…';
    facts.note = measured ? progressLine(t, progress) : 'Starting…';
    facts.spinning = !measured;
    facts.num = measured ? `${percentOf(t)}%` : '';
    facts.bar = { indeterminate: !measured, percent: percentOf(t) };
  } else if (state === 'none') {
    Object.assign(facts, { figure: 'None', note: 'No guideline fits this study', showIcon: true });
  } else {
    const head = tallyHeadline(t);
    facts.figure = head.figure;
    facts.unit = head.unit;
    const total = tallyTotal(t) - t.pending;
    facts.num = String(total);
    facts.numUnit = total === 1 ? 'item' : 'items';
    const parts = [[head.unit === 'unclear' ? 0 : t.unclear, 'unclear'], [t.yes, 'met'], [t.na, 'not applicable']];
    facts.note = state === 'partial' ? 'Paused before it finished'
      : parts.filter(([n]) => n > 0).map(([n, word]) => `${n} ${word}`).join(' · ');
  }
  return facts;
}

const figureText = (f) => `${f.figure}${f.unit ? ` ${f.unit}` : ''}`;

export function drawCheckCard(element, plugin, result, flags = {}) {
  if (!element.querySelector('.gl-card-body')) {
    element.classList.add('gl-card');
    setHtml(element, html`${ringMarkup(plugin)}<span class="gl-card-body">
<span class="gl-card-head"><span class="gl-card-label">${shortLabelOf(plugin)}</span><span class="gl-kicker"></span>${icon('chevron-right', 'gl-card-chev')}</span>
<span class="gl-figure"><b class="gl-figure-num"></b> <span class="gl-figure-unit"></span></span>
<span class="gl-card-note"></span>${progressMarkup()}</span>`);
  }
  const f = cardFacts(plugin, result, flags);
  const label = shortLabelOf(plugin);
  const kicker = kickerOf(plugin, result);
  const kickerEl = element.querySelector('.gl-kicker');
  kickerEl.textContent = kicker;
  kickerEl.dataset.tip = kicker;
  kickerEl.hidden = !kicker;
  element.querySelector('.gl-figure-num').textContent = f.figure;
  element.querySelector('.gl-figure-unit').textContent = f.unit;
  element.querySelector('.gl-card-note').textContent = f.note;
  setRing(element.querySelector('.gl-ring'), f.tally, { num: f.num, unit: f.numUnit, spinning: f.spinning, showIcon: f.showIcon });
  const bar = element.querySelector('.gl-progress');
  bar.hidden = !f.bar;
  if (f.bar) setProgress(bar, f.bar.percent ?? 0, f.bar);
  const finished = f.state === 'done' || f.state === 'partial';
  element.dataset.tip = [label, kicker, finished ? tallySentence(f.tally).text : f.note].filter(Boolean).join(' · ');
  element.setAttribute('aria-label', `${label}: ${figureText(f) || f.note}. Show the details`);
  element.dataset.state = f.state;
  return element;
}

// --- the summary at the head of the Guidelines place -------------------------------------------

const CHIPS = [['no', 'Not met', 'danger'], ['unclear', 'Unclear', 'warn']];

function activeMeta(check) {
  const label = shortLabelOf(check.plugin);
  const state = checkState(check.result, check.running);
  if (state === 'matching') return `${label}: finding the guidelines…`;
  if (check.result?.progress) return `${label}: checking · ${timeLeft(check.result.progress)}`;
  return `${label}: starting…`;
}

// checks: [{plugin, result, running}]; open (view) shows a view in the results panel.
export function drawGuidelineSummary(element, checks, { open = () => {}, analysing = false } = {}) {
  const all = list(checks);
  element.hidden = all.length === 0;
  if (all.length === 0) {
    element.replaceChildren();
    return;
  }
  const states = all.map((c) => ({ ...c, state: checkState(c.result, c.running) }));
  const finished = states.filter((c) => isFinished(c.state));
  const active = states.find((c) => c.state === 'running' || c.state === 'matching') ?? null;
  const waiting = finished.length === 0 && !active && analysing;
  const judged = finished.filter((c) => list(c.result?.guides).length > 0);
  const totals = judged.reduce((sum, c) => {
    const t = tallyResult(c.result);
    return { no: sum.no + t.no, unclear: sum.unclear + t.unclear };
  }, { no: 0, unclear: 0 });
  const toReview = totals.no + totals.unclear;
  element.classList.toggle('is-clear', finished.length > 0 && toReview === 0 && !active);
  const title = toReview > 0 ? `${plural(toReview, 'item')} to review`
    : finished.length > 0 ? 'Nothing to review'
      : active ? 'Checking the guidelines…' : waiting ? 'Waiting for the reading…' : 'Not checked yet';
  const meta = [`${finished.length} of ${plural(all.length, 'check')} run`];
  if (active) meta.push(activeMeta(active));
  const body = toReview > 0 ? '' : finished.length > 0 ? 'Every item the checks judged is met or not applicable.'
    : waiting ? 'The checks can run once the manuscript is read; each takes a few minutes.'
      : platformText('Each check reads the manuscript on this Mac and takes a few minutes. Open one below to run it.');
  setHtml(element, html`<div class="gl-sum-head"><h3 class="gl-sum-title">${title}</h3>
<p class="gl-sum-meta">${meta.map((m) => html`<span>${m}</span>`)}${waiting ? html`<span class="gl-sum-wait">${spinner()}Reading the manuscript…</span>` : ''}</p></div>
${toReview > 0 ? html`<hr class="gl-sum-rule"><div class="gl-sum-chips">${CHIPS.filter(([k]) => totals[k] > 0).map(([k, label, tone]) => html`<button type="button"
class="gl-chip rs-chip" data-outcome="${k}" data-tone="${tone}" data-tip="Show the ${OUTCOMES[k].sentence} items of every check"><b>${totals[k]}</b> ${label}</button>`)}</div>`
    : html`<p class="gl-sum-body">${body}</p>`}`);
  for (const chip of element.querySelectorAll('.gl-chip')) {
    chip.addEventListener('click', () => open(allChecksChecklist(judged.map((c) => c.result), chip.dataset.outcome)));
  }
}

// --- the dashboard ------------------------------------------------------------------------------

const RUNS_HERE = platformText('Runs on this Mac; nothing leaves it');
const checksName = (plugin) => plugin.label.replace(/\s+guidelines$/i, '');

function introArea(plugin, { paused, browse, run }) {
  const scope = typeof plugin.scope === 'function' ? list(plugin.scope()) : [];
  const rows = scope.length > 0
    ? scope.map((s) => ({ name: s.name, sub: s.sub, count: plural(Number(s.count) || 0, 'item'), open: () => browse(s.name) }))
    : [{ name: 'The guidelines it chooses from', sub: 'Open the guideline browser to see each one, and what it asks for', count: '', open: () => browse() }];
  const text = `${paused ? 'Paused before it finished. ' : ''}${plugin.intro ?? plugin.tagline ?? ''}`;
  const area = elementOf(html`<div class="gl-intro"><p class="gl-intro-text">${text}</p>
<h4 class="gl-intro-head">What it checks</h4><div class="gl-scope">${rows.map((r, i) => html`<button type="button" class="gl-scope-row" data-row="${i}">
<span class="gl-scope-name">${r.name}</span><span class="gl-scope-sub">${r.sub ?? ''}</span><span class="gl-scope-count">${r.count}</span>${icon('chevron-right')}</button>`)}</div>
<ul class="gl-facts"><li>${icon('laptop')}${RUNS_HERE}</li><li>${icon('hourglass')}Takes a few minutes</li><li>${icon('chat-dots')}Chat waits while it runs</li></ul>
<button type="button" class="btn gl-run" data-tip="${RUNS_HERE}">${icon('play-fill')} ${paused ? 'Run it again' : plugin.runLabel ?? `Run the ${checksName(plugin)} checks`}</button></div>`);
  area.querySelectorAll('.gl-scope-row').forEach((row, i) => row.addEventListener('click', () => rows[i].open()));
  area.querySelector('.gl-run').addEventListener('click', () => run());
  return area;
}

function guideFigure(guide, { running, first }) {
  const checked = list(guide.sections).some(isChecked);
  if (running && first) return { text: 'Checking…', tone: 'info' };
  if (!checked) return { text: running ? 'Waiting…' : 'Not checked', tone: 'muted' };
  const t = tallyGuide(guide);
  if (t.no > 0) return { text: `${t.no} not met`, tone: 'no' };
  if (t.unclear > 0) return { text: `${t.unclear} unclear`, tone: 'unclear' };
  return { text: 'All met', tone: 'ok' };
}

function guideRows(result, running, openSubView) {
  const guides = list(result?.guides);
  const firstOpen = running ? guides.findIndex((g) => list(g.sections).some((s) => !isChecked(s))) : -1;
  const wrap = elementOf(html`<section class="gl-guides"><h4 class="gl-guides-head">${guides.length === 1 ? 'In 1 guideline' : `Across ${guides.length} guidelines`}</h4></section>`);
  guides.forEach((guide, i) => {
    const t = tallyGuide(guide);
    const figure = guideFigure(guide, { running, first: i === firstOpen });
    const row = elementOf(html`<div class="gl-guide" data-guide="${guide.id ?? ''}"><div class="gl-guide-text"><span class="gl-guide-name">${guide.name}</span>
${guide.matchReason ? html`<span class="gl-guide-reason">${guide.matchReason}</span>` : ''}</div>
<span class="gl-guide-figure" data-tone="${figure.tone}">${figure.text}</span>${tallyBar(t)}</div>`);
    if (list(guide.sections).some(isChecked)) {
      row.classList.add('is-link');
      row.setAttribute('role', 'button');
      row.tabIndex = 0;
      row.setAttribute('aria-label', `${guide.name}: ${tallySentence(t).text}. Show the checklist`);
      onActivate(row, () => openSubView(guidelineChecklist(guide)));
    }
    wrap.append(row);
  });
  return wrap;
}

function heroArea(plugin, result, state, openSubView) {
  const t = tallyResult(result);
  const finished = state === 'done' || state === 'partial';
  const hero = elementOf(html`<div class="gl-hero">${ringMarkup(plugin, { hero: true })}<div class="gl-hero-text">
<p class="gl-hero-figure"></p><p class="gl-hero-sub"></p>${finished ? '' : progressMarkup()}</div></div>`);
  const f = cardFacts(plugin, result, { running: !finished });
  const figure = hero.querySelector('.gl-hero-figure');
  figure.textContent = finished ? figureText(f) : state === 'matching' ? 'Finding…' : 'Checking…';
  figure.hidden = finished;
  hero.querySelector('.gl-hero-sub').textContent = state === 'matching' ? 'Finding the guidelines this study fits…'
    : state === 'running' ? progressLine(t, result?.progress) : state === 'partial' ? 'Paused before it finished' : '';
  setRing(hero.querySelector('.gl-ring'), t, { num: f.num, unit: f.numUnit, spinning: f.spinning, showIcon: false });
  const bar = hero.querySelector('.gl-progress');
  if (bar) setProgress(bar, percentOf(t), { indeterminate: state === 'matching' || !result?.progress });
  if (!finished) return hero;
  const legend = elementOf(html`<div class="gl-legend">${OUTCOME_ORDER.filter((k) => t[k] > 0).map((k) => html`<button type="button"
class="gl-legend-item ${OUTCOMES[k].cls}" data-outcome="${k}" data-tip="Show the ${OUTCOMES[k].sentence} items"><b>${t[k]}</b> ${OUTCOMES[k].sentence}</button>`)}</div>`);
  for (const button of legend.querySelectorAll('.gl-legend-item')) {
    button.addEventListener('click', () => openSubView(checkChecklist(plugin, result, button.dataset.outcome)));
  }
  hero.querySelector('.gl-hero-text').append(legend);
  hero.classList.add('is-link');
  hero.setAttribute('role', 'link');
  hero.tabIndex = 0;
  hero.setAttribute('aria-label', `${tallySentence(t).text}. Show the items`);
  onActivate(hero, () => openSubView(checkChecklist(plugin, result, t.no > 0 ? 'no' : t.unclear > 0 ? 'unclear' : null)));
  return hero;
}

function actionsArea(result, state, { pause, run }) {
  const actions = elementOf(html`<div class="gl-actions"></div>`);
  if (result?.progress) {
    const button = elementOf(html`<button type="button" class="btn-ghost btn-sm gl-pause" data-tip="Stop the check; what it has read so far is kept until you run it again">Pause</button>`);
    button.addEventListener('click', () => {
      button.disabled = true;
      button.textContent = 'Stopping…';
      pause();
    });
    actions.append(button);
  } else if (state === 'partial') {
    const button = elementOf(html`<button type="button" class="btn btn-sm gl-rerun" data-tip="Checks everything again, from the start">${icon('arrow-repeat')} Run again</button>`);
    button.addEventListener('click', () => run());
    actions.append(button);
  }
  return actions;
}

function drawArea(area, plugin, options, openSubView) {
  const result = options.getResult();
  const running = options.isRunning();
  const state = checkState(result, running);
  area.replaceChildren();
  area.dataset.state = state;
  if (state === 'idle') {
    area.append(introArea(plugin, { paused: options.wasPaused(), browse: options.browse, run: options.run }));
    return;
  }
  if (state === 'none') {
    const text = (typeof plugin.checked === 'function' ? plugin.checked(result) : '') || 'No guideline fits this study';
    areaRow(area, 'run', 'Checklist', text, 'ok');
    return;
  }
  if (state === 'running' && !result) {
    areaRow(area, 'run', 'Checklist', 'Starting…', 'info').classList.add('is-running');
    return;
  }
  area.append(heroArea(plugin, result, state, openSubView));
  if (list(result?.guides).length > 0) area.append(guideRows(result, running, openSubView));
  const actions = actionsArea(result, state, options);
  if (actions.childElementCount > 0) area.append(actions);
}

// options: {getResult, isRunning, wasPaused, run, pause, browse, subscribe (fn) → unsubscribe}.
export function dashboardView(plugin, options) {
  return {
    title: plugin.label,
    meta: '',
    build(body, { openSubView = () => {} } = {}) {
      const card = elementOf(html`<section class="registry-card is-done au-overview ref-overview ref-areas gl-overview gl-dash" data-plugin="${plugin.id}">
<p class="registry-note">${plugin.tagline ?? plugin.label}. ${platformText('Runs on this Mac')} with the local model and takes a few minutes; the model is busy for chat while it runs.</p>
<div class="gl-dash-area"></div></section>`);
      const area = card.querySelector('.gl-dash-area');
      body.append(card);
      drawArea(area, plugin, options, openSubView);
      const unsubscribe = options.subscribe?.(() => {
        if (!card.isConnected) {
          unsubscribe?.();
          return;
        }
        drawArea(area, plugin, options, openSubView);
      });
    },
  };
}
