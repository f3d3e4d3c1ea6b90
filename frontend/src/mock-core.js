// The mock core's transport: stands in for the desktop shell's bridge when the page runs in an
// ordinary browser, answering commands with the shapes of the real ones and playing the built-in
// sample manuscript as a stream of analysis events. The core adapter runs over it unchanged.
// Query parameters of the page's address shape the sample (mockPages=many, reverse, ...).
import {
  sampleArticle, sampleCounts, sampleCrossCheck, sampleDocText, samplePage, sampleProvenance,
  sampleReferenceFields, sampleSections, sampleTableSeat, sampleTypesetTable,
} from './mock-sample.js';
import {
  createMockServices, mockAffiliationAnswers, mockAuthorAnswers, mockReferenceCheck, mockSimilarAnswer,
} from './mock-registries.js';
import { ANALYZING, ENGINES_FAILED, createReplaySource, docTextOf, replayEvents } from './mock-replay.js';

// How long the mock takes to answer, in ms, like a slow look-up or a busy model would.
const ANSWER_DELAYS = {
  author_registries: 500,
  similar_publications: 700,
  ror_affiliations: 300,
  check_reference: 60,
  chat_complete: 400,
  chat_stream: 400,
  library_open: 200,
};
const BIG_DOC_CHAT_DELAY = 2500;
const REF_DELAY_MS = 300;
const AUTHORS_STAGE_MS = 2500;
const SECTION_GAP_MS = 160;
const MODEL_BYTES = 9_380_000_000;
const FIRST_RUN_SERVER_MS = 1200;
const FIRST_RUN_DOWNLOAD_MS = 1500;
const FIRST_RUN_STOP = 0.46;
const FIRST_RUN_ERROR = 'the connection to the model server was lost (the download resumes where it stopped)';

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function pageParams() {
  return new URLSearchParams(globalThis.location?.search ?? '');
}

function browserDownload(name, contents) {
  const url = URL.createObjectURL(new Blob([contents], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function openedUrls() {
  globalThis.__vtOpenedUrls ??= [];
  return globalThis.__vtOpenedUrls;
}

// The sample answers of the local model, recognised by the prompt's marker.
const KEYWORD_SUGGESTIONS = {
  suggestions: [
    { keyword: 'wrist actigraphy', why: 'Names how sleep was measured, which the title and keywords leave out.' },
    { keyword: '"salivary melatonin"', why: 'The physiological outcome, for readers searching by biomarker.' },
    { keyword: 'ordinary room lighting in the evening', why: 'Too long to be a keyword.' },
    { keyword: 'circadian rhythm', why: 'A broader field the abstract does not name.' },
    { keyword: 'Sleep onset', why: 'Already listed.' },
    { keyword: 'body clock.', why: 'The plain-language term for the circadian system.' },
  ],
};

const CHECKLIST_CARDS = 'CHECKLIST ITEMS (judge each, return one entry per item_id):\n';
const BLOCK_OPENING = /<<(A|P\d+|D)(?: · [^>\n]*)?>>\n([^\n]+)/g;
const SAMPLE_STATUSES = ['yes', 'yes', 'no', 'yes', 'unclear'];

// One answer per item asked, each anchored in the opening words of a block of the prompt.
function checklistAnswer(prompt) {
  let cards = [];
  try {
    cards = JSON.parse(prompt.slice(prompt.indexOf(CHECKLIST_CARDS) + CHECKLIST_CARDS.length));
  } catch {
    cards = [];
  }
  const anchors = [...prompt.matchAll(BLOCK_OPENING)]
    .map((m) => ({ passage: m[1], anchor: m[2].split(/\s+/).filter(Boolean).slice(0, 6).join(' ') }))
    .filter((e) => e.anchor.split(' ').length >= 4);
  return {
    items: (Array.isArray(cards) ? cards : []).map((card, i) => ({
      item_id: card?.item_id,
      status: SAMPLE_STATUSES[i % SAMPLE_STATUSES.length],
      comment: 'The sample manuscript speaks to this item in the passage shown.',
      evidence: anchors.length > 0 ? anchors[i % anchors.length] : null,
    })),
  };
}

const GUIDE_CATALOG = 'GUIDE CATALOG:\n';
const ALLOWED_IDS = 'ALLOWED IDS:\n';
const MANUSCRIPT_OPENING = 'MANUSCRIPT (references removed):\n---\n';
const SENTENCE_BREAK = /(?<=[.!?])\s+|\n+/;
const MAX_SAMPLE_PICKS = 3;
const REASON_CHARS = 160;
const TITLE_LABEL = /^TITLE: /;

const jsonLineAfter = (prompt, marker) => {
  const at = prompt.indexOf(marker);
  if (at < 0) return null;
  try {
    return JSON.parse(prompt.slice(at + marker.length).split('\n', 1)[0]);
  } catch {
    return null;
  }
};
const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The allowed guidelines whose name or keywords the manuscript names most (three at most), each
// with the first sentence naming one as its reason; the design guideline among them that is
// named most is the primary one.
function matcherAnswer(prompt) {
  const ids = jsonLineAfter(prompt, ALLOWED_IDS);
  const allowed = new Set(Array.isArray(ids) ? ids : []);
  const cards = jsonLineAfter(prompt, GUIDE_CATALOG);
  const opening = prompt.indexOf(MANUSCRIPT_OPENING);
  const sentences = opening < 0 ? [] : prompt.slice(opening + MANUSCRIPT_OPENING.length).split(SENTENCE_BREAK);
  const picks = [];
  for (const card of Array.isArray(cards) ? cards : []) {
    if (!allowed.has(card?.id)) continue;
    // A name is matched as written ("CARE" is not "usual care"), a keyword in any case.
    const words = (terms, flags) => (Array.isArray(terms) ? terms : []).filter((t) => typeof t === 'string' && t.length > 2)
      .map((t) => new RegExp(`\\b${escapeRegExp(t)}(?:s|es)?\\b`, flags));
    const named = [...words([card.name], ''), ...words(card.keywords, 'i')].filter((re) => sentences.some((line) => re.test(line)));
    if (named.length === 0) continue;
    const sentence = sentences.find((line) => named.some((re) => re.test(line)));
    picks.push({ card, hits: named.length, reason: `The manuscript says: “${sentence.replace(TITLE_LABEL, '').trim().slice(0, REASON_CHARS)}”` });
  }
  const chosen = picks.sort((a, b) => b.hits - a.hits).slice(0, MAX_SAMPLE_PICKS);
  return {
    winner_ids: chosen.map((p) => p.card.id),
    primary_id: chosen.find((p) => String(p.card.role).toLowerCase() === 'primary')?.card.id ?? '',
    reasoning_by_id: Object.fromEntries(chosen.map((p) => [p.card.id, p.reason])),
  };
}

const REVIEW_MARKER = 'PEER REVIEW REPORT';
const REVIEW_POINTS = {
  strengths: [
    ['The study states its question and its design plainly.', 'A reader can tell at once what was asked and how.'],
    ['The measures are described in enough detail to repeat them.', 'Another group could run the same study.'],
    ['The discussion keeps to what the results show.', 'The conclusions do not outrun the data.'],
  ],
  major: [
    ['The sample is small for the comparisons made.', 'A small sample leaves the main effect uncertain.', 'Report the confidence intervals and say how the sample size was chosen.'],
    ['How participants were allocated is not fully described.', 'Allocation bears on whether the groups can be compared.', 'Describe how the groups were formed and who knew of it.'],
  ],
  minor: [
    ['The abstract could name the main outcome measure.', 'Readers screening abstracts look for it.', 'Add the outcome measure to the abstract.'],
    ['Some terms are used before they are defined.', 'Undefined terms slow the reader.', 'Define each term where it first appears.'],
  ],
};

// A sample report whose points are anchored in the opening words of the prompt's blocks, the
// first major comment resting on the first related publication when some were given.
function reviewAnswer(prompt) {
  const anchors = [...prompt.matchAll(BLOCK_OPENING)]
    .map((m) => ({ passage: m[1], anchor: m[2].split(/\s+/).filter(Boolean).slice(0, 6).join(' ') }))
    .filter((e) => e.anchor.split(' ').length >= 4);
  let n = 0;
  const point = ([title, why, respond]) => ({
    title, why, ...(respond ? { respond } : {}), evidence: anchors.length > 0 ? anchors[(n++) % anchors.length] : null,
  });
  const answer = {
    overall: 'The study set out to measure how evening light affects sleep onset, using a controlled comparison. Its conclusions follow from what it reports, though the sample is small.',
    strengths: REVIEW_POINTS.strengths.map(point),
    major: REVIEW_POINTS.major.map(point),
    minor: REVIEW_POINTS.minor.map(point),
  };
  if (prompt.includes('<<R1 · ')) answer.major[0].related = 'R1';
  return answer;
}

const promptOf = (messages) => (Array.isArray(messages) ? messages : []).map((m) => String(m?.content ?? '')).join('\n');

function chatAnswer(messages) {
  const prompt = promptOf(messages);
  if (prompt.includes(REVIEW_MARKER)) return reviewAnswer(prompt);
  if (prompt.includes('KEYWORD SUGGESTIONS')) return structuredClone(KEYWORD_SUGGESTIONS);
  if (prompt.includes(GUIDE_CATALOG) && prompt.includes('winner_ids')) return matcherAnswer(prompt);
  if (prompt.includes(CHECKLIST_CARDS)) return checklistAnswer(prompt);
  return sampleChatAnswer(prompt);
}

const CONTEXT_OPENING = /\n---\n([^\n]+)/;
const firstWords = (line, n) => line.split(/\s+/).filter(Boolean).slice(0, n).join(' ');

// One cited claim: anchored in the first passage of the prompt, else quoting the context's opening.
function sampleChatAnswer(prompt) {
  const passage = [...prompt.matchAll(BLOCK_OPENING)].find((m) => m[1].startsWith('P'));
  const answer = 'The manuscript speaks to this in the passage cited [1].';
  if (passage) return { answer, citations: { 1: { passage: passage[1], anchor: firstWords(passage[2], 6) } } };
  const opening = CONTEXT_OPENING.exec(prompt)?.[1] ?? '';
  return { answer, citations: { 1: { text: firstWords(opening, 8), location: null } } };
}

const CHAT_PIECE = 12;
const CHAT_PIECE_MS = 25;
const REVIEW_PIECE = 40;
const REVIEW_PIECE_MS = 15;
const SLOW_REVIEW_PIECE_MS = 150;

// The answer as the model server streams it: its JSON text in 12-character pieces, a review's
// in 40-character ones (slowly with slowReview, so its stages can be watched).
async function streamedChatAnswer(messages, channel, { slowReview = false } = {}) {
  const answer = chatAnswer(messages);
  const text = JSON.stringify(answer);
  const review = promptOf(messages).includes(REVIEW_MARKER);
  const size = review ? REVIEW_PIECE : CHAT_PIECE;
  const pause = review ? (slowReview ? SLOW_REVIEW_PIECE_MS : REVIEW_PIECE_MS) : CHAT_PIECE_MS;
  for (let at = 0; at < text.length; at += size) {
    channel?.onmessage?.(text.slice(at, at + size));
    await wait(pause);
  }
  return answer;
}

// A first run as the set-up would see it: the model server comes up, then the models download
// over secs seconds; failing, the download stops at 46 % until it is retried.
export function createFirstRun({ secs = 20, failing = false, now = Date.now } = {}) {
  const started = now();
  let from = { at: started + FIRST_RUN_DOWNLOAD_MS, done: 0 };
  let stopped = false;
  const fraction = () => Math.min(1, from.done + Math.max(0, now() - from.at) / (secs * 1000));
  return {
    status() {
      const t = now() - started;
      let f = fraction();
      if (failing && !stopped && from.done < FIRST_RUN_STOP && f >= FIRST_RUN_STOP) stopped = true;
      if (stopped) f = FIRST_RUN_STOP;
      const downloading = t >= FIRST_RUN_DOWNLOAD_MS;
      return {
        stage: 3, engineDone: 0, engineTotal: 0, ollama: t >= FIRST_RUN_SERVER_MS, modelReady: f >= 1,
        modelDone: Math.round(f * MODEL_BYTES), modelTotal: downloading ? MODEL_BYTES : 0,
        error: stopped ? FIRST_RUN_ERROR : null,
      };
    },
    retry() {
      if (!stopped) return;
      stopped = false;
      from = { at: now(), done: FIRST_RUN_STOP };
    },
  };
}

function nameOfKey(pdfKey) {
  const text = String(pdfKey ?? '');
  const colon = text.lastIndexOf(':');
  return colon < 0 ? text : text.slice(0, colon);
}

// The registry commands, their failures chosen by the page's query parameters.
function registryCommands(flag) {
  const services = createMockServices({ spent: flag('openalexSpent') });
  return {
    author_registries: (args) => mockAuthorAnswers(args, { failing: flag('openalexError') }),
    ror_affiliations: (args) => mockAffiliationAnswers(args, { failing: flag('rorError') }),
    check_reference: (args) => mockReferenceCheck(args),
    similar_publications: () => mockSimilarAnswer({ failing: flag('similarError'), spent: services.online().openalexSpentUntil !== null }),
    online_services: () => services.online(),
    save_api_key: (args) => services.save(args),
  };
}

// The reference reader's answer: a replayed record's stored outcomes by number, else the sample
// fields for the built-in references and a refusal for any other entry.
export function referenceFieldsAnswer(entries, stored = null) {
  const pairs = (Array.isArray(entries) ? entries : []).filter((e) => Array.isArray(e) && Number.isInteger(e[0]));
  if (Array.isArray(stored)) {
    return pairs.map(([number]) => stored.find((o) => o?.number === number) ?? { number, reason: 'not read' });
  }
  const sample = sampleReferenceFields();
  return pairs.map(([number, printed]) => {
    const fields = sample.get(String(printed ?? '').trim());
    return fields ? { number, fields: { ...fields, number } } : { number, reason: 'title not as printed' };
  });
}

export function createMockTransport({
  params = pageParams(),
  sleep = wait,
  download = browserDownload,
  openWindow = (url) => globalThis.open?.(url, '_blank', 'noopener'),
  opened = openedUrls(),
  replaySource = createReplaySource(),
} = {}) {
  const listeners = new Map();
  const flag = (name) => params.get(name) === '1';
  const number = (name, fallback) => {
    const value = Number(params.get(name));
    return params.has(name) && Number.isFinite(value) && value >= 0 ? value : fallback;
  };

  // Payloads are copied, as the shell's JSON transport would, so no two events share objects.
  function emit(event, payload) {
    for (const fn of [...(listeners.get(event) ?? [])]) {
      try {
        fn(structuredClone(payload));
      } catch (error) {
        console.error(error);
      }
    }
  }

  function pageOrder() {
    const count = params.get('mockPages') === 'many' ? 24 : 3;
    const order = Array.from({ length: count }, (_, i) => i + 1);
    return params.has('reverse') ? order.reverse() : order;
  }

  async function streamPages() {
    const order = pageOrder();
    for (const page of order) {
      await sleep(number('mockPageDelay', 120));
      emit('page', samplePage(page, order.length));
    }
    return order.length;
  }

  async function playSample(name) {
    const authorsVerified = flag('authorsVerified');
    emit('stage', { id: 'render' });
    emit('status', { text: 'Rendering pages…' });
    const count = await streamPages();
    const pages = name.includes('long') ? { read: 60, total: 80 } : { read: count, total: count };
    // holdText=1 keeps the text back until a test calls __vtReleaseText().
    const textReady = flag('holdText')
      ? new Promise((resolve) => { globalThis.__vtReleaseText = resolve; })
      : sleep(number('mockTextDelay', 0));
    const docText = textReady.then(() => emit('doctext', { text: sampleDocText(flag('mockBigDoc')) }));
    emit('stage', { id: 'structure' });
    emit('counts', sampleCounts({ pending: true, pages, authorsVerified }));
    emit('stage', { id: 'authors' });
    await sleep(AUTHORS_STAGE_MS);
    emit('stage', { id: 'sections' });
    const sections = sampleSections();
    for (const section of sections) {
      await sleep(SECTION_GAP_MS);
      emit('section', section);
    }
    emit('provenance', sampleProvenance());
    emit('sections', { sections });
    emit('counts', sampleCounts({ pending: false, pages, authorsVerified }));
    emit('crosscheck', sampleCrossCheck({
      supplement: flag('mockSupplement'), numbers: flag('mockNumbers'), authorsVerified, orcid: flag('mockOrcid'),
    }));
    emit('article', sampleArticle());
    const tableDelay = number('tableDelay', 400);
    await sleep(tableDelay / 2);
    emit('tableSeat', sampleTableSeat({ absent: flag('mockTableAbsent'), continued: flag('mockTableContinued') }));
    await sleep(tableDelay / 2);
    emit('table', { number: 1, typeset: flag('mockTableFail') ? null : sampleTypesetTable() });
    await docText;
    emit('done', {});
  }

  // The record replayed last, kept for the reference reader and the library's re-opening.
  let replayed = null;

  async function playReplay({ record, pages }) {
    replayed = { record, pages };
    for (const [event, payload] of replayEvents(record, pages)) {
      if (event === 'page') await sleep(number('mockPageDelay', 120));
      emit(event, payload);
    }
  }

  // A stored analysis to play instead of the sample: the engines' reading of a real file (with
  // engine=1), else the one the address names (record= or open=).
  async function storedAnalysis(name, pdf) {
    if (flag('engine') && pdf?.length > 0 && await replaySource.canAnalyze()) {
      emit('status', { text: ANALYZING(name) });
      const analysed = await replaySource.analyze(name, pdf);
      if (analysed) return analysed;
      emit('status', { text: ENGINES_FAILED });
    }
    const query = params.get('record') ?? params.get('open');
    return query === null ? null : replaySource.find(query);
  }

  async function playAnalysis(name, pdf = null) {
    const stored = await storedAnalysis(name, pdf);
    return stored ? playReplay(stored) : playSample(name);
  }

  async function playReopen() {
    emit('status', { text: 'Re-opening from your library…' });
    if (replayed) {
      emit('doctext', { text: docTextOf(replayed.record.counts) });
      for (const page of replayed.pages) emit('page', page);
    } else {
      emit('doctext', { text: sampleDocText(flag('mockBigDoc')) });
      await streamPages();
    }
    emit('done', {});
  }

  // Like the shell's analysis commands: the run goes on after the command has answered.
  function startRun(run) {
    run.catch((error) => emit('error', { message: String(error?.message ?? error) }));
    return null;
  }

  const firstRun = params.has('firstRun')
    ? createFirstRun({ secs: number('firstRunSecs', 20) || 20, failing: params.get('firstRun') === 'error' })
    : null;
  const commands = {
    ...registryCommands(flag),
    engine_status: () => ({
      stage: 3, engineDone: 0, engineTotal: 0, ollama: true, modelReady: true,
      modelDone: MODEL_BYTES, modelTotal: MODEL_BYTES, error: null,
      ...firstRun?.status(),
      parser: 148, ramGb: number('ram', 0) || 16,
    }),
    setup_retry: () => {
      firstRun?.retry();
      return null;
    },
    warm_model: () => null,
    page_data_url: () => null,
    save_export({ name, contents }) {
      download(name, contents);
      return `(browser download) ${name}`;
    },
    open_url({ url }) {
      opened.push(url);
      if (!params.has('testHooks')) openWindow(url);
      return null;
    },
    chat_complete: ({ messages }) => chatAnswer(messages),
    chat_stream: ({ messages, onText }) => streamedChatAnswer(messages, onText, { slowReview: flag('slowReview') }),
    analyze_manuscript: ({ name, pdf }) => startRun(playAnalysis(String(name ?? ''), pdf)),
    reanalyze: ({ pdfKey }) => startRun(playAnalysis(nameOfKey(pdfKey))),
    library_open: () => startRun(playReopen()),
    read_reference_fields: ({ entries }) => referenceFieldsAnswer(entries, replayed ? (replayed.record.referenceFields?.outcomes ?? []) : null),
  };

  function delayOf(command) {
    if (command.startsWith('chat_') && flag('mockBigDoc')) return BIG_DOC_CHAT_DELAY;
    if (command === 'read_reference_fields') return number('refDelay', REF_DELAY_MS);
    return ANSWER_DELAYS[command] ?? 0;
  }

  return {
    async invoke(command, args = {}) {
      await sleep(delayOf(command));
      const answer = commands[command];
      if (!answer) throw new Error(`the mock core has no sample answer for ${command}`);
      return answer(args);
    },
    listen(event, fn) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(fn);
      return () => listeners.get(event).delete(fn);
    },
    channel: (onmessage) => ({ onmessage }),
  };
}
