// The Chat place: a conversation about the open manuscript, kept per manuscript. Questions the
// analysis or a search can answer need no model; the others go to the local model with the
// chosen passages (or the whole manuscript on request), and only verified answers are shown.
import { analysisAnswer, buildPassages, retrieve, search } from './chat-retrieval.js';
import {
  EARLIER_ANSWER_CAP, copyText, quoted, runExchange, systemPrompt, userMessage, wholeManuscriptContext,
} from './chat-validate.js';
import { confirmDialog } from './confirm-dialog.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { prefersReducedMotion } from './motion.js';
import { platformText } from './platform.js';
import { readObject, writeJson } from './storage.js';
import { collapse } from './text-tools.js';

const HISTORY_KEY = 'vt_doriv_chat_history_v1';
const INPUT_MAX_PX = 160;
const COPIED_MS = 1400;
const LEAVE_MS = 180;
const ANCHOR_LOCATE_CHARS = 90;
const NOT_COVERED = /passages (you were given )?do not cover|not covered by the passages/i;
const MARKER = /\[\s*(\d+(?:\s*,\s*\d+)*)\s*\]/g;
const NUMBER = /\d+/g;

const EXAMPLES = ['Summarize the study design.', 'What primary outcomes are reported?', 'What study limitations are mentioned?'];
const PASSAGE_EXAMPLES = ['Where else is this discussed?', 'Do the results support this?', 'Explain this passage.'];
const NEED_TOPIC = 'Which phrase should I look for? Select it in the manuscript and choose Ask, or put it in quotation marks: where else is "sample size" discussed?';
const WAIT_NOTE = 'They come slower than in the chat apps you may know from the web: often half a minute or more, depending on this Mac. The first question takes longest, while the AI model loads; the ones that follow soon after come faster.';
const FULL_READ_NOTE = 'The model reads every page (on this Mac) before answering. This takes a few minutes.';
const NOT_SAVED = 'Not saved: the app\'s storage is full';

const plural = (n, one, many) => (n === 1 ? one : many);
const minutesSeconds = (ms) => {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

function readTooltip(k, total) {
  const of = total ? ` of the manuscript's ${total}` : '';
  return `To answer in seconds, the AI model read ${k}${of} passages (paragraphs, tables and figures), not all of it: those sharing the most words with your question, and the paragraphs around them. It matches words, not meaning, so a passage that puts it differently can be missed. Open the list to see them in the PDF.`;
}

// The answer with each cited number as a button and the others as plain "[n]".
function answerMarkup(content, citations = {}) {
  const pieces = [];
  let at = 0;
  for (const m of String(content).matchAll(MARKER)) {
    pieces.push(content.slice(at, m.index));
    const numbers = m[1].match(NUMBER);
    numbers.forEach((n) => {
      const c = citations[n];
      if (!c) {
        pieces.push(`[${n}]`);
        return;
      }
      const title = c.passage ? `${c.passage} — “${c.text}”` : 'Find this quote in the PDF';
      pieces.push(html`<button type="button" class="chat-cite" data-locate="${c.jump ?? c.text}" title="${title}">${n}</button>`);
    });
    at = m.index + m[0].length;
  }
  pieces.push(content.slice(at));
  return pieces;
}

function footerMarkup(m) {
  if (m.full) return html`<div class="chat-foot">Read the whole manuscript</div>`;
  if (m.source === 'analysis') return html`<div class="chat-foot">From the analysis of this manuscript</div>`;
  if (m.source === 'search') return html`<div class="chat-foot">Found by searching the manuscript</div>`;
  if (!Array.isArray(m.read)) return '';
  const k = m.read.length;
  const label = m.total ? `Read ${k} of ${m.total} passages` : `Read ${k} passages`;
  const chips = m.read.map((p) => (p.quote
    ? html`<button type="button" class="chat-chip" data-locate="${p.quote}">${p.label}</button>`
    : html`<span class="chat-chip">${p.label}</span>`));
  return html`<details class="chat-foot chat-read"><summary title="${readTooltip(k, m.total)}">${label}</summary><div class="chat-chips">${chips}</div></details>`;
}

function offerMarkup(m) {
  const k = m.read.length;
  const these = m.total ? (k === 1 ? ' of this one' : ` of these ${k}`) : '';
  const lead = NOT_COVERED.test(m.content) ? 'Not in these passages.' : 'Missing something?';
  return html`<div class="chat-offer">${lead} The AI can read every page instead${these}. It takes a few minutes.
<button type="button" class="btn-ghost chat-full">Read the whole manuscript</button></div>`;
}

function userMarkup(m) {
  return html`<div class="chat-row chat-user">${m.full ? html`<div class="chat-full-note">${icon('journal-text')} Asked again of the whole manuscript</div>` : ''}${m.about ? html`<div class="chat-about">“${m.about}”</div>` : ''}<div class="chat-text">${m.content}</div></div>`;
}

function assistantMarkup(m, index, { stored, latest }) {
  const hits = (m.hits ?? []).map((h) => html`<button type="button" class="chat-hit" data-locate="${h.quote}" title="Show this passage in the PDF"><span class="chat-hit-section">${h.section}</span> ${quoted(h.quote)}</button>`);
  const tools = stored ? html`<div class="chat-tools">
<button type="button" class="btn-icon chat-copy-one" title="Copy the question and answer, with its quotes" aria-label="Copy the question and answer, with its quotes">${icon('copy')}</button>
<button type="button" class="btn-icon chat-delete-one" title="Delete the question and answer" aria-label="Delete the question and answer">${icon('trash3')}</button></div>` : '';
  return html`<div class="chat-row chat-assistant" data-index="${index}"><div class="chat-text">${answerMarkup(m.content, m.citations)}</div>${hits.length > 0 ? html`<div class="chat-hits">${hits}</div>` : ''}${footerMarkup(m)}${tools}${latest && m.question ? offerMarkup(m) : ''}</div>`;
}

function rowMarkup(m, index, options) {
  if (m.role === 'user') return userMarkup(m);
  if (m.role === 'assistant') return assistantMarkup(m, index, options);
  return html`<div class="${m.role === 'error' ? 'chat-row chat-alert error' : 'chat-row chat-alert'}" role="alert">${m.content}</div>`;
}

function emptyMarkup(hasText) {
  if (!hasText) {
    return html`<div class="chat-empty"><h3>Load a PDF to start chatting</h3><p>Chat uses only the loaded manuscript text — it won’t answer without a PDF.</p></div>`;
  }
  return html`<div class="chat-empty"><h3>Ask about the manuscript</h3><p>Answers come only from this manuscript, and appear only when supporting quotes are verified. The model reads the passages that match your question.</p>
<p><strong>Expect to wait for answers.</strong> ${platformText(WAIT_NOTE)}</p></div>`;
}

function pendingMarkup(p, now) {
  const elapsed = html`<span class="chat-elapsed">${minutesSeconds(now - p.since)}</span>`;
  const draft = p.draft ? html`<div class="chat-draft">${p.draft}</div>` : '';
  if (p.kind === 'preparing') {
    return html`<div class="chat-row chat-pending"><span class="chat-spinner"></span> Preparing the manuscript text — your question will be sent in a moment…</div>`;
  }
  if (p.kind === 'full') {
    return html`<div class="chat-row chat-pending"><div><span class="chat-spinner"></span> Reading the whole manuscript… ${elapsed}</div><p>${platformText(FULL_READ_NOTE)}</p><div class="chat-bar"></div>${draft}</div>`;
  }
  const doing = p.draft ? 'Writing, then checking the quotes…' : `Reading ${p.count} matching ${plural(p.count, 'passage', 'passages')}…`;
  return html`<div class="chat-row chat-pending"><div><span class="chat-spinner"></span> ${doing} ${elapsed}</div>${draft}</div>`;
}

function createHistory(storage) {
  let all = readObject(HISTORY_KEY, storage) ?? {};
  return {
    of: (key) => (Array.isArray(all[key]) ? all[key] : []),
    // True when the change reached the storage.
    set(key, messages) {
      all = { ...all };
      if (messages.length === 0) delete all[key];
      else all[key] = messages;
      return writeJson(HISTORY_KEY, all, storage);
    },
  };
}

export function mountChat({ getDocText, getPdfKey, getAnalysis, chatComplete, locateQuote, storage, now = Date.now } = {}) {
  const byId = (id) => document.getElementById(id);
  const list = byId('chatMessages');
  const input = byId('chatInput');
  const sendButton = byId('chatSend');
  if (!list || !input || !sendButton) return undefined;
  const examples = byId('chatExamples');
  const anchorBar = byId('chatAnchor');
  const copyAll = byId('chatCopy');
  const clearAll = byId('chatClear');

  const history = createHistory(storage);
  const drawn = new WeakSet();
  let key = getPdfKey() ?? null;
  let transient = [];
  let pending = null;
  let queued = null;
  let anchor = '';
  let ticker = null;

  const stored = () => (key ? history.of(key) : []);
  const docText = () => String(getDocText() ?? '');

  // The history keeps the messages in memory even when the storage refuses them.
  function save(messages) {
    if (history.set(key, messages) || messages.length === 0) return;
    if (!transient.some((m) => m.content === NOT_SAVED)) transient.push({ role: 'system', content: NOT_SAVED });
  }
  function keep(message) {
    if (key) save([...stored(), message]);
    else transient.push(message);
  }
  const shown = stored;

  function setPending(next) {
    pending = next;
    clearInterval(ticker);
    ticker = null;
    if (pending && pending.kind !== 'preparing') {
      ticker = setInterval(() => {
        const clock = list.querySelector('.chat-pending .chat-elapsed');
        if (clock && pending) clock.textContent = minutesSeconds(now() - pending.since);
      }, 1000);
    }
  }

  function draw() {
    const messages = shown();
    const all = [...messages, ...transient];
    if (all.length === 0 && !pending) {
      setHtml(list, emptyMarkup(docText() !== ''));
    } else {
      const latest = pending ? -1 : messages.length - 1;
      setHtml(list, html`${all.map((m, i) => rowMarkup(m, i, { stored: i < messages.length, latest: i === latest }))}${pending ? pendingMarkup(pending, now()) : ''}`);
      fadeIn(all);
    }
    if (examples) {
      const choices = anchor ? PASSAGE_EXAMPLES : EXAMPLES;
      setHtml(examples, html`${choices.map((q) => html`<button type="button" class="chat-example">${q}</button>`)}`);
      examples.hidden = Boolean(pending) || (all.length > 0 && !anchor);
    }
    const nothingStored = shown().length === 0;
    if (copyAll) copyAll.hidden = nothingStored;
    if (clearAll) clearAll.hidden = nothingStored;
    input.disabled = Boolean(pending && pending.kind !== 'preparing');
    sendButton.disabled = Boolean(pending);
    list.scrollTop = list.scrollHeight;
  }

  function fadeIn(all) {
    const rows = [...list.querySelectorAll('.chat-row')];
    let order = 0;
    all.forEach((m, i) => {
      if (drawn.has(m)) return;
      drawn.add(m);
      if (prefersReducedMotion() || !rows[i]) return;
      rows[i].classList.add('chat-row-in');
      rows[i].style.animationDelay = `${order * 40}ms`;
      order += 1;
    });
  }

  function drawAnchor() {
    if (!anchorBar) return;
    anchorBar.hidden = anchor === '';
    if (anchor) {
      setHtml(anchorBar, html`<button type="button" class="chat-anchor-text" title="Show this passage">About: “${anchor}”</button><button type="button" class="btn-icon chat-anchor-clear" title="Ask about the whole manuscript instead" aria-label="Ask about the whole manuscript instead">✕</button>`);
    }
    input.placeholder = anchor ? 'Ask about this passage…' : 'Ask about this manuscript…';
  }

  function setAnchor(text) {
    anchor = collapse(text);
    drawAnchor();
    draw();
    if (anchor) input.focus();
  }

  function earlierExchange() {
    const messages = shown();
    for (let i = messages.length - 1; i > 0; i -= 1) {
      if (messages[i].role === 'assistant' && messages[i - 1].role === 'user') {
        return { question: messages[i - 1].content, answer: String(messages[i].content).slice(0, EARLIER_ANSWER_CAP) };
      }
    }
    return null;
  }

  function answerWithoutModel(question, about, record, pack) {
    if (!about) {
      const fromAnalysis = pack.route === 'locate' ? null : analysisAnswer(question, record);
      if (fromAnalysis) return { role: 'assistant', content: fromAnalysis, source: 'analysis' };
    }
    if (pack.route !== 'locate') return null;
    const found = search(buildPassages(record, docText()), question, about);
    if (found.needTopic) return { role: 'assistant', content: NEED_TOPIC, source: 'search' };
    const n = found.hits.length;
    if (n === 0) {
      const content = about ? 'I found no other passage that discusses this.' : 'I found no passage that discusses this.';
      return { role: 'assistant', content, source: 'search' };
    }
    return { role: 'assistant', content: `This comes up in ${n} ${plural(n, 'place', 'places')}, in reading order:`, hits: found.hits, source: 'search' };
  }

  async function send(given, { full = false } = {}) {
    const question = full ? String(given ?? '').trim() : String(given ?? input.value).trim();
    if (question === '' || pending) return;
    if (docText() === '') {
      if (key && !full) {
        queued = { key, question };
        input.value = '';
        setPending({ kind: 'preparing', since: now(), count: 0, draft: '' });
      } else {
        transient.push({ role: 'error', content: 'Load a PDF before using chat.' });
      }
      draw();
      return;
    }
    queued = null;
    transient = [];
    const about = full ? '' : anchor;
    const earlier = earlierExchange();
    keep(full ? { role: 'user', content: question, full: true } : { role: 'user', content: question, ...(about ? { about } : {}) });
    if (!full) {
      input.value = '';
      fitInput();
      if (anchor) setAnchor('');
    }
    const record = getAnalysis() ?? {};
    const pack = full ? null : retrieve(question, { earlierQuestion: earlier?.question ?? '', anchor: about, record, docText: docText() });
    const direct = pack && answerWithoutModel(question, about, record, pack);
    if (direct) {
      keep(direct);
      setPending(null);
      draw();
      return;
    }
    const asked = key;
    setPending({ kind: full ? 'full' : 'passages', since: now(), count: pack ? pack.read.length : 0, draft: '' });
    draw();
    try {
      const text = docText();
      const outcome = await runExchange({
        chatComplete,
        system: systemPrompt({ full, aboutAbstract: pack?.aboutAbstract ?? false }),
        user: userMessage(full ? wholeManuscriptContext(text) : pack.context, question, earlier),
        compact: !full,
        source: {
          quoteText: full ? text : `${text}\n${pack.context}`,
          abstract: pack?.abstract ?? '',
          body: pack?.passagesText ?? '',
          blocks: pack?.cited ?? {},
        },
        onDraft(draft) {
          if (!pending || key !== asked) return;
          pending.draft = draft;
          const bubble = list.querySelector('.chat-pending');
          if (bubble) bubble.outerHTML = pendingMarkup(pending, now()).value;
        },
      });
      if (key !== asked) return;
      keep(full
        ? { role: 'assistant', content: outcome.answer, citations: outcome.citations, full: true }
        : { role: 'assistant', content: outcome.answer, citations: outcome.citations, read: pack.read, total: pack.total, question });
    } catch (error) {
      if (key !== asked) return;
      transient.push({ role: 'error', content: error?.message || 'Failed to answer safely.' });
    } finally {
      setPending(null);
      draw();
      input.focus();
    }
  }

  function fitInput() {
    input.style.height = 'auto';
    input.style.height = `${Math.min(input.scrollHeight, INPUT_MAX_PX)}px`;
  }

  async function copy(messages, button) {
    try {
      await navigator.clipboard.writeText(copyText(messages));
    } catch {
      return;
    }
    const label = button.getAttribute('aria-label') ?? '';
    const before = button.innerHTML;
    button.textContent = 'Copied';
    setTimeout(() => {
      button.innerHTML = before;
      button.setAttribute('aria-label', label);
    }, COPIED_MS);
  }

  const exchangeAt = (index) => {
    const messages = shown();
    const start = index > 0 && messages[index - 1].role === 'user' ? index - 1 : index;
    return { start, end: index + 1, messages };
  };

  function deleteExchange(row, index) {
    const { start, end, messages } = exchangeAt(index);
    const remove = () => {
      const left = [...messages.slice(0, start), ...messages.slice(end)];
      save(left);
      draw();
    };
    if (prefersReducedMotion()) {
      remove();
      return;
    }
    row.classList.add('chat-row-out');
    row.previousElementSibling?.classList.add('chat-row-out');
    setTimeout(remove, LEAVE_MS);
  }

  async function deleteAll() {
    const yes = await confirmDialog({ title: 'Delete this chat?', body: 'Every question and answer about this manuscript is deleted.', action: 'Delete', danger: true });
    if (!yes) return;
    history.set(key, []);
    transient = [];
    queued = null;
    setPending(null);
    input.value = '';
    draw();
  }

  list.addEventListener('click', (event) => {
    const target = event.target.closest('button');
    if (!target) return;
    const row = target.closest('.chat-row');
    const index = Number(row?.dataset.index);
    if (target.dataset.locate) locateQuote(target.dataset.locate);
    else if (target.classList.contains('chat-full')) send(shown()[index]?.question, { full: true });
    else if (target.classList.contains('chat-copy-one')) {
      const { start, end, messages } = exchangeAt(index);
      copy(messages.slice(start, end), target);
    } else if (target.classList.contains('chat-delete-one')) deleteExchange(row, index);
  });
  examples?.addEventListener('click', (event) => {
    const choice = event.target.closest('.chat-example');
    if (choice) send(choice.textContent);
  });
  anchorBar?.addEventListener('click', (event) => {
    if (event.target.closest('.chat-anchor-clear')) setAnchor('');
    else if (event.target.closest('.chat-anchor-text')) locateQuote(anchor.slice(0, ANCHOR_LOCATE_CHARS));
  });
  input.addEventListener('input', fitInput);
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.shiftKey || event.isComposing) return;
    event.preventDefault();
    send();
  });
  sendButton.addEventListener('click', () => send());
  copyAll?.addEventListener('click', () => copy(shown(), copyAll));
  clearAll?.addEventListener('click', deleteAll);

  function refresh() {
    const current = getPdfKey() ?? null;
    if (current !== key) {
      key = current;
      transient = [];
      anchor = '';
      drawAnchor();
    }
    if (queued && queued.key !== key) {
      queued = null;
      setPending(null);
    }
    if (queued && docText() !== '') {
      const { question } = queued;
      setPending(null);
      send(question);
      return;
    }
    draw();
  }

  drawAnchor();
  draw();
  return { refresh, setAnchor };
}
