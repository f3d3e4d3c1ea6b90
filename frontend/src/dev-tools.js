// The developer tools behind an Alt-click on Customize: re-analyse the open manuscript, the
// timings of analysis runs, the log of verified findings, and About. They share the developer
// window (#runModal).
import { openAbout } from './about-view.js';
import { html, setHtml } from './html.js';
import { allObservations } from './observations.js';
import { closePopupMenu, openPopupMenu } from './popup-menu.js';
import { runHistory } from './run-history.js';

const MENU_GAP = 10;
const MARGIN = 8;
const MAX_FINDINGS = 200;
const NAME_CHARS = 28;
const TEXT_CHARS = 90;
const EXPORT_NAME = 'vantorel-observations.json';
const NO_RUNS = 'No analysis runs recorded yet. Analyze a manuscript (or re-analyze a stored one) to record its timings.';
const NOTHING_LOGGED = 'Nothing logged yet. A jump link that finds nothing is logged here on its own.';
const MARKS = { correct: '✓', incorrect: '✗' };

const list = (value) => (Array.isArray(value) ? value : []);
const cut = (text, n) => Array.from(String(text ?? '')).slice(0, n).join('');
const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const numberOr = (value) => (isNumber(value) ? String(value) : '–');

export const seconds = (ms) => `${(Math.max(0, ms) / 1000).toFixed(1)}s`;

// The menu's place: to the left of the button, its foot level with the button's when it fits.
export function devMenuPlace(button, menu, view) {
  return {
    left: Math.max(MARGIN, button.left - menu.width - MENU_GAP),
    top: Math.max(MARGIN, Math.min(button.bottom - menu.height, view.height - menu.height - MARGIN)),
  };
}

const isRunning = (run) => !isNumber(run.ms) && !run.error;

// Each step lasts until the next begins; the last until the run ended (while running, it has
// only just begun).
export function stepTimes(run) {
  const steps = list(run.steps);
  const end = isRunning(run) ? null : (Number(run.t0) || 0) + (Number(run.ms) || 0);
  return steps.map((step, i) => {
    const until = i + 1 < steps.length ? steps[i + 1].at : (end ?? step.at);
    return { text: step.text, ms: until - step.at };
  });
}

export function runHead(run, formatDate = (at) => new Date(at).toLocaleDateString()) {
  if (run.error) return 'error';
  if (isRunning(run)) return '…';
  const date = isNumber(run.analyzedAt) ? `${formatDate(run.analyzedAt)} · ` : '';
  return `${date}${seconds(run.ms)}`;
}

export function runFacts(run) {
  if (run.error) return String(run.error);
  const c = run.counts ?? {};
  const authors = run.crosscheck?.authors;
  const reading = authors?.available ? (authors.verified ? ' (verified)' : ' (unverified)') : '';
  const refs = run.crosscheck?.references?.references;
  const uncited = list(refs).filter((ref) => !(Number(ref?.cited) > 0)).length;
  const keywords = Array.isArray(c.keywords) ? c.keywords.length : null;
  return [
    `${numberOr(c.authors)} authors${reading}`,
    `${numberOr(c.references)} refs${Array.isArray(refs) && uncited > 0 ? `, ${uncited} uncited` : ''}`,
    `${numberOr(c.tables)} tab, ${numberOr(c.figures)} fig`,
    `${numberOr(keywords)} keywords`,
    `${numberOr(c.abstractWords)} + ${numberOr(c.bodyWords)} words`,
  ].join('  ·  ');
}

export function findingsSummary(observations) {
  if (observations.length === 0) return NOTHING_LOGGED;
  const n = { correct: 0, incorrect: 0, unverified: 0 };
  for (const o of observations) if (Object.hasOwn(n, o.verdict)) n[o.verdict] += 1;
  const m = new Set(observations.map((o) => o.pdfKey)).size;
  return `${n.correct} confirmed correct · ${n.incorrect} confirmed wrong · ${n.unverified} left open, across ${m} manuscript(s).`;
}

export function findingLine(o, nameOf = () => '') {
  const name = nameOf(o.pdfKey) || o.pdfKey;
  return `${MARKS[o.verdict] ?? '·'} ${cut(name, NAME_CHARS)} — ${cut(o.text || o.subject, TEXT_CHARS)}`;
}

export const observationsExport = (observations, now = new Date()) => JSON.stringify(
  { exportedAt: now.toISOString(), observations }, null, 2,
);

function runCard(run) {
  return html`<div class="run-card${run.error ? ' is-error' : ''}">
    <div class="run-head"><span class="run-name">${run.name || 'manuscript'}</span><span class="run-total">${runHead(run)}</span></div>
    <div class="run-steps">${stepTimes(run).map((step) => html`<div class="run-step"><span>${step.text}</span><span class="run-secs">${seconds(step.ms)}</span></div>`)}</div>
    <div class="run-facts">${runFacts(run)}</div>
  </div>`;
}

// listRecords: the library store's, newest first; nameOf(pdfKey): a manuscript's library name.
export function createDevTools({
  els, openChecksModal, reanalyzeCurrent, saveExport, sessionRuns, listRecords = () => [], nameOf = () => '',
}) {
  function showWindow(title, markup) {
    closePopupMenu();
    els.runTitle.textContent = title;
    setHtml(els.runBody, markup);
    els.runModal.hidden = false;
    els.runBackdrop.hidden = false;
  }

  function closeRunSummary() {
    els.runModal.hidden = true;
    els.runBackdrop.hidden = true;
  }

  function openRuns() {
    const runs = runHistory(listRecords(), sessionRuns);
    showWindow('Analysis runs', runs.length === 0 ? html`<p class="run-empty">${NO_RUNS}</p>` : html`${runs.map(runCard)}`);
  }

  function openFindings() {
    const observations = allObservations();
    showWindow('Verified findings', html`<p class="run-summary">${findingsSummary(observations)}</p>
      <pre class="run-findings">${observations.slice(0, MAX_FINDINGS).map((o) => findingLine(o, nameOf)).join('\n')}</pre>
      <button type="button" class="btn run-export">Export as JSON</button>`);
    const button = els.runBody.querySelector('.run-export');
    button.addEventListener('click', async () => {
      try {
        const path = await saveExport(EXPORT_NAME, observationsExport(observations));
        button.textContent = `Saved — ${path}`;
      } catch (error) {
        button.textContent = `Could not save: ${error?.message ?? error}`;
      }
    });
  }

  const openAboutView = () => openAbout({ show: showWindow });

  const ITEMS = [
    { label: 'Re-analyze', icon: 'arrow-repeat', run: () => reanalyzeCurrent() },
    { label: 'Analysis runs', icon: 'clock-history', run: openRuns },
    { label: 'Verified findings', icon: 'check2-square', run: openFindings },
    { label: 'About & legal', icon: 'info-circle', run: openAboutView },
  ];

  const openChecksMenu = (button = els.checksToolsBtn) => openPopupMenu(button, ITEMS, { place: devMenuPlace, className: 'run-menu' });

  els.checksToolsBtn?.addEventListener('click', (event) => {
    if (event.altKey) openChecksMenu(els.checksToolsBtn);
    else openChecksModal();
  });
  els.aboutBtn?.addEventListener('click', openAboutView);
  els.runClose?.addEventListener('click', closeRunSummary);
  els.runBackdrop?.addEventListener('click', closeRunSummary);

  return { openChecksMenu, closeRunSummary, openRuns, openFindings, openAbout: openAboutView };
}
