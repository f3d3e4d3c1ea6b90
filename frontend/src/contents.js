// The table of contents of the open manuscript and, under it, the progress card of a run: the
// entries grow live from the run's sections, become a tree once the section list is known, and
// each one jumps to its place in the manuscript.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { EASE, prefersReducedMotion } from './motion.js';
import { spinner } from './spinner.js';

const LOW_CONFIDENCE = 0.75;
const ENTER_MS = 240;
const SLIDE_MS = 320;
const TICK_MS = 500;
const POP_MS = 400;

export const STAGES = [
  { id: 'render', label: 'Rendering pages', expected: 6 },
  { id: 'structure', label: 'Reading structure & references', expected: 9 },
  { id: 'authors', label: 'Identifying authors', expected: 22 },
  { id: 'sections', label: 'Outlining sections', expected: 28 },
];

// --- label case ----------------------------------------------------------------------------

const HAS_LOWER = /\p{Ll}/u;
const HAS_UPPER = /\p{Lu}/u;
const LETTERS = /\p{L}/gu;
const EDGES = /^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu;
const DIGITS_ONLY = /^\p{N}+$/u;
const BREAK_END = /(?:\u0002|\p{L}-)$/u;
const SENTENCE_END = /[.?!:]$/;
const LABEL_WORD = /[\p{L}\p{N}][\p{L}\p{N}'’-]*/gu;

const letterCount = (word) => (word.match(LETTERS) ?? []).length;

// The words of the text written in capitals as words of their own: seen at least twice outside
// a run of three or more capitals and never in ordinary case.
export function acronymSet(text) {
  // The word stream, with null where a skipped line cuts it.
  const words = [];
  for (const line of String(text ?? '').split('\n')) {
    if (!HAS_LOWER.test(line)) {
      words.push(null);
      continue;
    }
    for (const raw of line.split(/\s+/)) if (raw) words.push(raw);
  }
  const items = [];
  let prev = null;
  let afterBreak = false;
  for (const raw of words) {
    if (raw === null) {
      items.push(null);
      prev = null;
      afterBreak = false;
      continue;
    }
    const breaks = BREAK_END.test(raw);
    const word = afterBreak || breaks ? '' : raw.replace(EDGES, '');
    const letters = letterCount(word);
    const sentenceStart = prev === null || SENTENCE_END.test(prev) || DIGITS_ONLY.test(prev);
    items.push({ word, letters, capitals: letters > 0 && HAS_UPPER.test(word) && !HAS_LOWER.test(word), sentenceStart });
    prev = raw;
    afterBreak = breaks;
  }
  const ordinary = new Set();
  const scores = new Map();
  for (let i = 0; i < items.length; i += 1) {
    const item = items[i];
    if (!item || item.letters === 0) continue;
    const upper = item.word.toUpperCase();
    if (!item.capitals) {
      ordinary.add(upper);
      continue;
    }
    let run = 1;
    for (let j = i - 1; j >= 0 && items[j]?.capitals; j -= 1) run += 1;
    for (let j = i + 1; j < items.length && items[j]?.capitals; j += 1) run += 1;
    if (run < 3 && (item.letters > 1 || !item.sentenceStart)) scores.set(upper, (scores.get(upper) ?? 0) + 1);
  }
  return new Set([...scores].filter(([word, n]) => n >= 2 && !ordinary.has(word)).map(([word]) => word));
}

// A label printed in capitals in sentence case, keeping the acronyms of the text.
export function labelCase(label, acronyms) {
  const text = String(label ?? '');
  if (letterCount(text) < 2 || HAS_LOWER.test(text) || !acronyms || acronyms.size === 0) return text;
  const kept = (word) => acronyms.has(word.toUpperCase())
    || word.split('-').every((part) => letterCount(part) === 0 || acronyms.has(part.toUpperCase()));
  let first = true;
  return text.replace(LABEL_WORD, (word) => {
    let out = kept(word) ? word : word.toLowerCase();
    if (first && letterCount(word) > 0) {
      first = false;
      out = out.replace(/\p{L}/u, (c) => c.toUpperCase());
    }
    return out;
  });
}

// --- the tree --------------------------------------------------------------------------------

const FIGURE = /^(?:fig|figure)s?\.?\s*s?\d/i;
const TABLE = /^(?:tab|table)s?\.?\s*s?\d/i;
const LEVEL_ONE = /^(?:abstract|keywords?|introduction|background|materials?|method|results|discussion|conclusions?|summary|references?|bibliography|acknowledge?ments?|funding|data availability|competing|conflicts?|author contributions?|ethics|(?:patient )?consent|disclos|supplement|appendix|abbreviation|declaration)/i;
const CHILDLESS = /^(?:references?|bibliography|abstract|keywords?)\b/i;

const sameLabel = (a, b) => a.toLowerCase() === b.toLowerCase();

function entryOf(section, label) {
  return {
    label,
    page: Number.isInteger(section?.page) ? section.page : null,
    confidence: typeof section?.confidence === 'number' ? section.confidence : null,
    locate: typeof section?.locate === 'string' ? section.locate.trim() : '',
    at: section?.at ?? null,
    also: Array.isArray(section?.also) ? section.also : [],
    children: [],
  };
}

export function levelOf(section, label) {
  if (Number.isInteger(section?.level) && section.level >= 1) return section.level;
  return LEVEL_ONE.test(label) ? 1 : 2;
}

export function buildTree(sections) {
  const root = [];
  const groups = {};
  const stack = [];
  for (const section of Array.isArray(sections) ? sections : []) {
    const label = typeof section?.label === 'string' ? section.label.trim() : '';
    if (!label) continue;
    const groupName = FIGURE.test(label) ? 'Figures' : TABLE.test(label) ? 'Tables' : null;
    if (groupName) {
      if (!groups[groupName]) {
        groups[groupName] = { ...entryOf(section, groupName), synthetic: true, locate: '', at: null, also: [] };
        root.push(groups[groupName]);
      }
      const group = groups[groupName];
      if (!group.children.some((c) => sameLabel(c.label, label))) group.children.push(entryOf(section, label));
      continue;
    }
    const level = levelOf(section, label);
    while (stack.length > 0 && stack.at(-1).level >= level) stack.pop();
    const siblings = stack.length > 0 ? stack.at(-1).entry.children : root;
    if (siblings.some((s) => sameLabel(s.label, label))) continue;
    const entry = entryOf(section, label);
    siblings.push(entry);
    if (!CHILDLESS.test(label)) stack.push({ level, entry });
  }
  return root;
}

// --- progress --------------------------------------------------------------------------------

// The rows of the card at time t (ms) for a progress state.
export function progressRows(progress, t) {
  return STAGES.map((stage) => {
    const status = progress.status[stage.id];
    const row = { id: stage.id, label: stage.label, state: status, fraction: status === 'done' ? 1 : 0, left: '' };
    if (status !== 'running') return row;
    if (stage.id === 'render') return { ...row, fraction: progress.renderPct };
    const elapsed = (t - progress.started[stage.id]) / 1000;
    const seconds = Math.round(Math.max(0, stage.expected - elapsed));
    return { ...row, fraction: Math.min(0.95, elapsed / stage.expected), left: seconds > 0 ? `~${seconds}s left` : 'finishing…' };
  });
}

export const stepLineOf = (rows) => {
  const running = rows.find((r) => r.state === 'running');
  if (!running) return '';
  return running.left ? `${running.label} · ${running.left}` : `${running.label}…`;
};

const plural = (n, one, many) => (n === 1 ? one : many);

function alsoTip(entry) {
  const pages = entry.also.map((a) => a?.page).filter((p) => Number.isInteger(p) && p > 0);
  if (pages.length === 0) return '';
  return `Page ${entry.page}; the caption is also printed on ${plural(pages.length, 'page', 'pages')} ${pages.join(', ')}`;
}

const lowConfidenceTip = (confidence) => `Lower confidence — found in ${Math.round(confidence * 100)}% of passes`;
const isLow = (entry) => entry.confidence !== null && entry.confidence < LOW_CONFIDENCE;

export function createContents({
  els, isEnabled = () => true, locateQuote = () => {}, scrollToPage = () => {}, getView = () => 'pdf',
  getDocText = () => '', now = () => performance.now(), reducedMotion = prefersReducedMotion,
}) {
  const list = els.toc;
  const status = els.tocStatus;
  const resizer = els.workspace?.querySelector('.resizer[data-resize="left"]');
  let sections = [];
  let title = '';
  let acronyms = { text: null, set: new Set() };
  let progress = null;
  let ticker = 0;
  // The entries behind the drawn items, by item.
  const entries = new WeakMap();

  function acronymsNow() {
    const text = getDocText() ?? '';
    if (acronyms.text !== text) acronyms = { text, set: acronymSet(text) };
    return acronyms.set;
  }

  // Runs a change of the list and slides the status area from its old place to its new one.
  function sliding(change) {
    const slide = status.textContent !== '' && !reducedMotion();
    const before = slide ? status.getBoundingClientRect().top : 0;
    change();
    if (!slide) return;
    const shift = before - status.getBoundingClientRect().top;
    if (shift !== 0) {
      status.animate([{ transform: `translateY(${shift}px)` }, { transform: 'none' }], { duration: SLIDE_MS, easing: EASE });
    }
  }

  function itemMarkup(entry, label, { children = false, extraTip = '' } = {}) {
    const tips = [isLow(entry) ? lowConfidenceTip(entry.confidence) : '', extraTip].filter(Boolean).join('\n');
    const cls = `toc-item${children ? ' has-children' : ''}${isLow(entry) ? ' low-conf' : ''}`;
    return html`<div class="${cls}" tabindex="0"${entry.page ? html` data-page="${entry.page}"` : ''}${tips ? html` title="${tips}"` : ''}${children ? html` aria-expanded="false"` : ''}><span class="toc-twisty" aria-hidden="true">${children ? icon('chevron-right') : ''}</span><span class="toc-label">${label}</span></div>`;
  }

  function addSection(section, labels) {
    const label = typeof section?.label === 'string' ? section.label.trim() : '';
    if (!label || labels.has(label.toLowerCase())) return;
    labels.add(label.toLowerCase());
    const entry = entryOf(section, label);
    const li = document.createElement('li');
    li.className = 'toc-node toc-live';
    setHtml(li, itemMarkup(entry, labelCase(label, acronymsNow())));
    entries.set(li.firstElementChild, { ...entry, live: true });
    sliding(() => list.append(li));
    if (!reducedMotion()) li.animate([{ opacity: 0, transform: 'translateY(-3px)' }, { opacity: 1, transform: 'none' }], { duration: ENTER_MS, easing: EASE });
  }

  function nodeOf(entry, set) {
    const li = document.createElement('li');
    const hasChildren = entry.children.length > 0;
    li.className = `toc-node${hasChildren ? ' collapsed' : ''}`;
    setHtml(li, itemMarkup(entry, entry.synthetic ? entry.label : labelCase(entry.label, set), {
      children: hasChildren, extraTip: alsoTip(entry),
    }));
    entries.set(li.firstElementChild, entry);
    if (hasChildren) {
      const fold = document.createElement('div');
      fold.className = 'toc-fold';
      const childList = document.createElement('ol');
      childList.className = 'toc-children';
      childList.append(...entry.children.map((child) => nodeOf(child, set)));
      fold.append(childList);
      li.append(fold);
    }
    return li;
  }

  function titleNode() {
    const li = document.createElement('li');
    li.className = 'toc-node toc-title-entry';
    setHtml(li, html`<div class="toc-item" tabindex="0" data-page="1" title="${title || 'Go to the manuscript title'}"><span class="toc-twisty" aria-hidden="true"></span><span class="toc-label">Title</span></div>`);
    entries.set(li.firstElementChild, { title: true });
    return li;
  }

  function drawTree() {
    const pane = els.paneLeft;
    if (!isEnabled()) {
      if (pane) pane.hidden = true;
      if (resizer) resizer.hidden = true;
      els.workspace?.classList.add('toc-collapsed');
      list.replaceChildren();
      return;
    }
    if (pane) pane.hidden = false;
    if (resizer) resizer.hidden = false;
    els.workspace?.classList.remove('toc-collapsed');
    const tree = buildTree(sections);
    const set = acronymsNow();
    sliding(() => {
      const nodes = tree.map((entry) => nodeOf(entry, set));
      if (nodes.length > 0 || title) nodes.unshift(titleNode());
      list.replaceChildren(...nodes);
    });
  }

  function choose(item) {
    const entry = entries.get(item);
    if (!entry) return;
    if (item.classList.contains('has-children')) {
      const node = item.parentElement;
      const folded = node.classList.toggle('collapsed');
      item.setAttribute('aria-expanded', String(!folded));
    }
    if (entry.title) {
      if (title) locateQuote(title, 1);
      else if (getView() === 'article') els.articleView?.scrollTo({ top: 0 });
      else scrollToPage(1);
      return;
    }
    if (!entry.page) return;
    if (entry.synthetic) scrollToPage(entry.page);
    else locateQuote(entry.live ? entry.label : entry.locate || entry.label, entry.page, entry.at);
  }

  list.addEventListener('click', (event) => {
    const item = event.target instanceof Element ? event.target.closest('.toc-item') : null;
    if (item) choose(item);
  });
  list.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    const item = event.target instanceof Element ? event.target.closest('.toc-item') : null;
    if (!item) return;
    event.preventDefault();
    choose(item);
  });

  // --- the progress card ---------------------------------------------------------------------

  const contentsHidden = () => {
    const ws = els.workspace?.classList;
    return Boolean(ws) && (ws.contains('toc-collapsed') || (ws.contains('toc-tucked') && !ws.contains('toc-floating')));
  };

  let drawnLine = null;
  function drawStepLines(line) {
    const text = progress && line && contentsHidden() ? line : null;
    for (const el of document.querySelectorAll('[data-step-line]')) {
      const value = text ?? el.dataset.stepDefault ?? '';
      if (el.textContent !== value) el.textContent = value;
    }
    drawnLine = line;
  }

  function rowMarkup(row, pop) {
    const ring = row.state === 'done' ? html`<span class="${`task-tick${pop ? ' is-popping' : ''}`}">${icon('check-lg')}</span>`
      : row.state === 'running' ? spinner('task-spinner') : html`<span class="task-ring"></span>`;
    return html`<li class="task-row" data-stage="${row.id}" data-state="${row.state}">${ring}<span class="task-label">${row.label}</span><span class="task-left">${row.left}</span><div class="task-bar"><span style="width: ${Math.round(row.fraction * 100)}%"></span></div></li>`;
  }

  function tick() {
    if (!progress) return;
    const rows = progressRows(progress, now());
    const popping = new Set();
    for (const row of rows) {
      if (row.state === 'done' && progress.drawn[row.id] !== 'done' && progress.drawn[row.id] && !reducedMotion()) popping.add(row.id);
      progress.drawn[row.id] = row.state;
    }
    setHtml(status, html`<section class="task-card" aria-label="Reading the manuscript"><h3 class="task-title">Reading the manuscript</h3><ol class="task-rows">${rows.map((row) => rowMarkup(row, popping.has(row.id)))}</ol></section>`);
    if (popping.size > 0) setTimeout(() => status.querySelectorAll('.is-popping').forEach((el) => el.classList.remove('is-popping')), POP_MS);
    drawStepLines(stepLineOf(rows));
  }

  function startProgress() {
    clearInterval(ticker);
    progress = {
      status: Object.fromEntries(STAGES.map((s) => [s.id, 'waiting'])),
      started: {},
      drawn: {},
      renderPct: 0,
    };
    tick();
    ticker = setInterval(tick, TICK_MS);
  }

  function setStage(id) {
    const at = STAGES.findIndex((s) => s.id === id);
    if (!progress || at < 0) return;
    STAGES.slice(0, at).forEach((s) => { progress.status[s.id] = 'done'; });
    if (progress.status[id] !== 'done' && progress.status[id] !== 'running') {
      progress.status[id] = 'running';
      progress.started[id] = now();
    }
    tick();
  }

  function finishProgress() {
    clearInterval(ticker);
    progress = null;
    drawStepLines('');
  }

  if (els.workspace) {
    new MutationObserver(() => drawStepLines(drawnLine)).observe(els.workspace, { attributes: true, attributeFilter: ['class'] });
  }
  if (els.reviewSummary) {
    new MutationObserver(() => drawStepLines(drawnLine)).observe(els.reviewSummary, { childList: true, subtree: true });
  }

  return {
    addSection,
    render(list_) {
      sections = Array.isArray(list_) ? list_ : [];
      drawTree();
    },
    applyVisibility: drawTree,
    setTitle(text) {
      title = typeof text === 'string' ? text.trim() : '';
    },
    startProgress,
    setStage,
    setRenderPct(fraction) {
      if (!progress) return;
      const n = Number(fraction);
      progress.renderPct = Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0;
    },
    finishProgress,
  };
}
