// The AI check of a reviewer question set: the local model answers every question of the set
// from the manuscript, section by section with the checklist engine, and the result is shown as
// a checklist page. A running check goes on when the reader opens another manuscript, and stores
// into the manuscript it was started for.
import { checkSection, clearUnconfirmed, endProgress, startProgress, stepProgress, timeLeft } from './checklist-engine.js';
import { checklistSignature, questionChecklist } from './comment-stores.js';
import { buildChecklist } from './guideline-checklist.js';
import { isChecked } from './guideline-tally.js';
import { manuscriptKey } from './forget-registry.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { spinner } from './spinner.js';
import { documentTokens } from './text-tools.js';

const LEDE = 'The AI model on this computer answers each question from the manuscript, as a guideline item is checked: met, not met or unclear, with the passage it rests on.';
const STALE = 'The questions have changed since this set was last checked, so that check was set aside.';
const DID_NOT_ANSWER = 'The AI model on this computer did not answer. Try again; if it fails again, restart Vantorel.';
const STOPPED_ANSWERING = 'The AI model on this computer stopped answering. What it answered is kept; finish the check to judge the rest.';
const ABOUT = 'Each question is judged by the AI model on this computer from the manuscript’s text, as a guideline item is, with the passage it rests on. Read each finding against its passage.';
const NOUN = { one: 'question', many: 'questions' };
const DATE = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });

const questionCount = (checklist) => checklist.sections.reduce((n, s) => n + s.items.length, 0);
const isComplete = (result) => result.sections.every(isChecked);

// How long a check of n sections takes, as the button's note: "Less than a minute".
export function estimateOf(sections, now = Date.now()) {
  const phrase = timeLeft({ started: now, done: 0, total: sections }, now).replace(/ left$/, '');
  return phrase.charAt(0).toUpperCase() + phrase.slice(1);
}

// Checks the set's unchecked sections, keeping the checked ones of the result it resumes.
// onUpdate hears a copy after the start and after every section.
export async function runQuestionCheck(ctx, set, { resumed = null, onUpdate = () => {}, signal = {}, now = Date.now } = {}) {
  const checklist = questionChecklist(set);
  const signature = checklistSignature(checklist);
  const kept = resumed?.signature === signature ? resumed.sections : [];
  const result = {
    signature,
    checkedAt: null,
    sections: checklist.sections.map((s, i) => ({
      section: s.section, total: s.items.length, items: isChecked(kept?.[i]) ? kept[i].items : null,
    })),
  };
  const todo = result.sections.flatMap((s, i) => (isChecked(s) ? [] : [i]));
  startProgress(result, todo.length);
  onUpdate(structuredClone(result));
  const tokens = documentTokens(ctx?.docText ?? '');
  const guide = { Name: checklist.name };
  for (const i of todo) {
    if (signal.aborted) {
      endProgress(result);
      return result;
    }
    const items = await checkSection(ctx, guide, checklist.sections[i]);
    clearUnconfirmed(items, tokens);
    result.sections[i].items = items;
    stepProgress(result);
    onUpdate(structuredClone(result));
  }
  result.checkedAt = now();
  endProgress(result);
  return result;
}

// The checks of every manuscript and set: the running ones, which failed, and their views.
export function createQuestionChecks({ stores, getCtx, getPdfKey, locateQuote }) {
  const running = new Map();
  const failed = new Set();
  const drawn = new Set();
  const keyOf = (ms, setId) => JSON.stringify([ms, setId]);

  function redraw() {
    for (const view of [...drawn]) {
      if (view.el.isConnected) draw(view.el, view.set);
      else drawn.delete(view);
    }
  }

  // The result shown: the running one, else the stored one unless its questions have changed.
  function shown(ms, set) {
    const live = running.get(keyOf(ms, set.id));
    if (live) return { result: live.result, stale: false };
    const stored = ms ? stores.questionCheck(ms, set.id) : null;
    if (!stored) return { result: null, stale: false };
    const stale = stored.signature !== checklistSignature(questionChecklist(set));
    return { result: stale ? null : stored, stale };
  }

  async function start(set, { resume = false } = {}) {
    const ms = manuscriptKey(getPdfKey());
    const key = keyOf(ms, set.id);
    if (!ms || running.has(key)) return;
    const resumed = resume ? shown(ms, set).result : null;
    const controller = { aborted: false };
    const entry = { result: null, signal: controller };
    running.set(key, entry);
    failed.delete(key);
    const keep = (result) => {
      entry.result = result;
      stores.saveQuestionCheck(ms, set.id, result);
      redraw();
    };
    try {
      const result = await runQuestionCheck(getCtx(), set, { resumed, onUpdate: keep, signal: controller });
      running.delete(key);
      keep(result);
    } catch (error) {
      console.error('the question check stopped', error);
      running.delete(key);
      failed.add(key);
      redraw();
    }
  }

  function stop(set) {
    const entry = running.get(keyOf(manuscriptKey(getPdfKey()), set.id));
    if (entry) entry.signal.aborted = true;
  }

  function emptyView(el, set, ms, stale, hasFailed) {
    const checklist = questionChecklist(set);
    const n = questionCount(checklist);
    const note = !ms ? 'Open a manuscript to check it.' : n === 0 ? 'Write a question first.' : '';
    setHtml(el, html`<div class="qc-empty">
<h4 class="qc-title">Check this set with AI</h4>
<p class="qc-lede">${LEDE}</p>
${note ? html`<p class="qc-note">${note}</p>` : ''}${stale ? html`<p class="qc-note qc-stale">${STALE}</p>` : ''}
${hasFailed ? html`<p class="qc-alert" role="alert">${icon('exclamation-triangle')}<span>${DID_NOT_ANSWER}</span></p>` : ''}
<div class="qc-actions"><button type="button" class="btn qc-run"${!ms || n === 0 ? html` disabled` : ''}>${icon('stars')}<span>Check ${n} ${n === 1 ? 'question' : 'questions'}</span></button>
${n > 0 ? html`<span class="qc-estimate">${estimateOf(checklist.sections.length)}</span>` : ''}</div></div>`);
    el.querySelector('.qc-run').addEventListener('click', () => start(set));
  }

  function resultView(el, set, result, isRunning, hasFailed) {
    const complete = isComplete(result);
    const status = isRunning
      ? html`${spinner()}<span>Checking… ${timeLeft(result.progress)}</span>`
      : html`<span>${complete && Number.isFinite(result.checkedAt) ? `Checked ${DATE.format(new Date(result.checkedAt))}` : 'Stopped before the end'}</span>`;
    const action = isRunning
      ? html`<button type="button" class="btn-ghost btn-sm qc-stop">Stop</button>`
      : complete ? '' : html`<button type="button" class="btn btn-sm qc-finish">Finish the check</button>`;
    setHtml(el, html`<div class="qc-result">
<div class="qc-status${isRunning ? ' is-running' : ''}" role="status">${status}${action}</div>
${hasFailed ? html`<p class="qc-alert" role="alert">${icon('exclamation-triangle')}<span>${STOPPED_ANSWERING}</span></p>` : ''}
<div class="qc-page"></div></div>`);
    el.querySelector('.qc-stop')?.addEventListener('click', () => stop(set));
    el.querySelector('.qc-finish')?.addEventListener('click', () => start(set, { resume: true }));
    const groups = result.sections.filter(isChecked).map((s) => ({ title: s.section, section: s, open: true }));
    buildChecklist(el.querySelector('.qc-page'), { groups }, { noun: NOUN, about: ABOUT, summaryLabel: 'Response', tools: { locateQuote } });
  }

  // Draws a set's AI-check tab for the open manuscript, and again on every change while it shows.
  function draw(el, set) {
    for (const view of drawn) if (view.el === el) drawn.delete(view);
    drawn.add({ el, set });
    const ms = manuscriptKey(getPdfKey());
    const key = keyOf(ms, set.id);
    const { result, stale } = shown(ms, set);
    if (result) resultView(el, set, result, running.has(key), failed.has(key));
    else emptyView(el, set, ms, stale, failed.has(key));
  }

  return { draw, start, stop, isRunning: (setId) => running.has(keyOf(manuscriptKey(getPdfKey()), setId)) };
}
