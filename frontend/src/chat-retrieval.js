// Chat passage retrieval: the manuscript cut into passages, the question turned into weighted
// terms, the passages ranked and chosen within a character budget and laid out as blocks for the
// local model. Also the route of a question, the answers read straight from the analysis and the
// where-else search that needs no model. No DOM, no model: plain in-memory term counting.
import { declarationsExcerpt } from './checklist-engine.js';
import { collapse, normalise } from './text-tools.js';

const CONTEXT_BUDGET = 6000;
const ABSTRACT_CAP = 1600;
const OUTLINE_CAP = 3000;
const PIECE_LENGTH = 1200;
const CONTINUATION_LENGTH = 1200;
const TYPESET_CAP = 2000;
const SEARCH_HITS = 8;
const SELECTED_CAP = 1200;
const DECLARATIONS_CAP = 2500;
const MIN_DOC_PIECE = 80;
const MAX_ANSWERED_QUESTION = 90;

const K1 = 1.4;
const B = 0.6;
const AIM_BOOST = 6;
const HEADING_FACTOR = 1.5;
const HEADING_BONUS = 4;
const PROXIMITY_FACTOR = 1.5;
const PROXIMITY_SPAN = 10;
const CLOSING_FACTORS = [1.6, 1.4, 1.25];
const IMRAD_FACTORS = { methods: 1.2, results: 1.2, discussion: 1.15, introduction: 0.85, other: 1 };
const INTENT_FACTOR = 1.3;
const RANKED_SHARE = 0.75;
const INTENT_FILL_BELOW = 0.4;
const SPARSE_SHARE = 0.25;

const WEIGHT_OWN = 1;
const WEIGHT_TOPIC = 0.4;
const WEIGHT_SELECTED = 0.6;
const WEIGHT_EARLIER = 0.35;

const STOP_WORDS = new Set(('a an and are as at be been but by can could did do does for from had has have how i if in '
  + 'into is it its may might more most no not of on or our over should so such than that the their them then there '
  + 'these they this those to was we were what when where which while who whom why will with would you your about '
  + 'above after again all also am any because before being below between both each few further here itself just me '
  + 'my nor only other own same she he her him his some too under until up very s t don now else paper manuscript '
  + 'study article authors author say says said state states stated report reports reported mention mentions '
  + 'mentioned discuss discusses discussed describe describes described tell give show please').split(' '));

const TOKEN = /[a-z0-9]+(?:[.,][0-9]+)*/g;
const DIGIT = /[0-9]/;
const IS_BEFORE_ENDING = /is(e|ed|es|ing|ation|ations)$/;
const IES = /ies$/;
const SSES = /sses$/;
const PLURAL_S = /([a-rtv-z])s$/;
const NOUN_ENDING = /(?:ations?|ements?|ments?)$/;
const VERB_ENDING = /(?:ing|ed|ly|es|e)$/;

const IMRAD_NAMES = new Set(['introduction', 'methods', 'results', 'discussion', 'other']);
const SKIPPED_HEADS = new Set(['abstract', 'reference', 'references', 'bibliography']);
const LEADING_NUMBER = /^(?:[ivxlcdm]+|[a-z]|\d+(?:\.\d+)*)[.):]?\s+/;
const NON_KEY = /[^a-z0-9]+/g;
const BLANK_LINES = /\n\s*\n/;
const SENTENCE_END = /[.!?]/;
const LEAD = /^[\s\S]{39,259}?[.!?](?=\s|$)/;
const LEAD_FALLBACK = 220;
const LEAD_TRIES = [8, 6, 4, 3, 2, 1];
const DISPLAY_MENTION = /\b(fig(?:ure)?s?\.?|tables?)\s*(S?\d+)/gi;
const CAPTION_HEAD = 40;
const MIN_CAPTION_HEAD = 15;
const REDUCED_KEY = 40;
const MIN_REDUCED_KEY = 12;
const NON_ALNUM = /[^a-z0-9]+/g;
const MIN_SHARED_TERMS = 3;
const SHARED_TERMS_SHARE = 0.6;

const AIM_QUESTION = /\bwhat (?:is|was|are|were) (?:being )?(?:studied|investigated|examined|tested|explored)\b|\bwhat (?:is|was) (?:this|the) (?:study|paper|manuscript|article|work|research) (?:about|for)\b|\bwhat (?:did|do) (?:the|these) authors (?:do|study|investigate|examine|test|set out|want)\b|\b(?:aims?|objectives?|purpose|goals?|research questions?|hypothes[ie]s)\b|\bwhy (?:was|did|is) (?:this|the) (?:study|work|research)\b/i;
const AIM_STATEMENT = /\b(?:this|the (?:present|current)|our) (?:study|paper|work|article|research|investigation|trial|review|analysis)\b|\b(?:we|the authors?) (?:therefore |thus |here |also |first |further )?(?:aim(?:ed)?|sought|set out|hypothesi[sz]ed?|investigate[ds]?|examine[ds]?|explore[ds]?|test(?:ed)?|assess(?:ed)?|evaluate[ds]?|report|present|propose|ask(?:ed)?)\b|\bhere,? we\b|\bthe (?:aim|objective|purpose|goal)s? (?:of|was|were|is)\b|\bto address this\b/i;
const LOCATE_ROUTE = /\bwhere\b.*\b(else|mention|discuss|talk|describ|stat|said|report|appear|defin|explain)|didn'?t i (?:read|see)|\bwhich (?:sections?|parts?|paragraphs?|pages?)\b|^\s*(?:find|locate|search for)\b/i;
const BROAD_ROUTE = /\b(summar(?:y|i[sz]e)|overview|main (?:points?|findings?|weakness(?:es)?|strengths?|contributions?|concerns?|issues?)|key (?:points?|findings?|messages?)|what (?:is|are) (?:this|the) (?:paper|manuscript|study|article) about|critique|strengths and weaknesses|overall)\b/i;
const ABOUT_ABSTRACT = /\babstract\b/i;

const ASKS_AUTHORS = /^(who (are|is|were|wrote)|list|name)\b.*\bauthors?\b|^who wrote\b/;
const ASKS_AFFILIATIONS = /^(what|which)\b.*\baffiliations?\b|^where (are|do) the authors\b/;
const ASKS_TITLE = /^(what('?s| is)|give me|tell me) the (full )?title\b/;
const ASKS_COUNT = /^how many (authors|references|citations|figures|tables|words|pages)\b/;
const UNVERIFIED_AUTHORS = 'These names were read automatically; a second reading did not confirm every one.';

const QUOTED_PHRASE = /["“”]([^"“”]{3,})["“”]/;
const SEARCH_WORD = /[\p{L}\p{N}.,]+/gu;
const QUOTE_LEAD = 60;
const QUOTE_LENGTH = 160;

const list = (value) => (Array.isArray(value) ? value : []);
const GROUPING = new Intl.NumberFormat('en-US');
const counted = (n, one, many) => `${GROUPING.format(n)} ${n === 1 ? one : many}`;

// --- terms -------------------------------------------------------------------------------------

function stem(word) {
  let w = word;
  if (w.length > 5) w = w.replace(IS_BEFORE_ENDING, 'iz$1');
  if (w.length > 4) w = w.replace(IES, 'y').replace(SSES, 'ss').replace(PLURAL_S, '$1');
  if (w.length > 6) w = w.replace(NOUN_ENDING, '');
  if (w.length > 5) w = w.replace(VERB_ENDING, '');
  return w;
}

export function terms(text) {
  const out = [];
  for (const [token] of normalise(text).matchAll(TOKEN)) {
    if (DIGIT.test(token)) out.push(token);
    else if (token.length >= 2 && !STOP_WORDS.has(token)) out.push(stem(token));
  }
  return out;
}

const TOPICS = [
  ['attrition dropout dropped withdrew withdrawal withdrawn lost retention', 'results', ''],
  ['participant subject patient respondent volunteer cohort sample recruited recruitment enrolled', 'methods', ''],
  ['power sample size calculation', 'methods', ''],
  ['limitation weakness shortcoming caveat constraint generalizability generalisability', 'discussion', 'closing'],
  ['future further outstanding remain unresolved direction next recommend suggestion', 'discussion', 'closing'],
  ['ethics ethical consent irb approval approved committee helsinki', 'methods', 'declaration'],
  ['funding funded funder grant sponsor financial support', '', 'declaration'],
  ['conflict competing interest disclosure', '', 'declaration'],
  ['data availability available repository code sharing open', '', 'declaration'],
  ['registration registered preregistered preregistration protocol prospero clinicaltrials', 'methods', 'declaration'],
  ['statistical statistics analysis regression anova test model adjusted covariate', 'methods', ''],
  ['design randomized trial cohort cross sectional case control observational experiment experimental', 'methods', ''],
  ['outcome endpoint measure measured primary secondary', 'methods', ''],
  ['blinding blinded blind masked masking', 'methods', ''],
  ['randomization random allocation allocated concealment', 'methods', ''],
  ['bias confounding confounder confounded', 'discussion', ''],
  ['finding result effect difference significant association', 'results', ''],
  ['conclusion conclude implication recommendation', 'discussion', 'closing'],
  ['aim objective hypothesis purpose goal question', 'introduction', ''],
  ['inclusion exclusion eligibility eligible criteria excluded', 'methods', ''],
  ['intervention treatment exposure control placebo comparator dose', 'methods', ''],
].map(([words, imrad, flag]) => ({ stems: new Set(terms(words)), imrad, flag }));

const SEARCH_NOISE = new Set(terms('didn didnt read seen see saw find locate search look section part paragraph page '
  + 'place before earlier already somewhere come comes'));

// --- query -------------------------------------------------------------------------------------

function raise(weights, words, weight) {
  for (const word of words) if (!(weights.get(word) >= weight)) weights.set(word, weight);
}

export function buildQuery(question, { earlier = '', selected = '' } = {}) {
  const text = String(question ?? '');
  const own = new Set(terms(text));
  const weights = new Map();
  raise(weights, own, WEIGHT_OWN);
  const query = { weights, own, intents: new Set(), declaration: false, aim: false, closing: false, text };
  for (const topic of TOPICS) {
    if (![...own].some((word) => topic.stems.has(word))) continue;
    raise(weights, topic.stems, WEIGHT_TOPIC);
    if (topic.imrad) query.intents.add(topic.imrad);
    if (topic.flag) query[topic.flag] = true;
  }
  raise(weights, terms(selected), WEIGHT_SELECTED);
  raise(weights, terms(earlier), WEIGHT_EARLIER);
  query.aim = AIM_QUESTION.test(text);
  if (query.aim) query.intents.add('introduction');
  return query;
}

// --- passages ----------------------------------------------------------------------------------

const headingKey = (label) => String(label ?? '').toLowerCase().trim()
  .replace(LEADING_NUMBER, '').replace(NON_KEY, ' ').trim();

// Where a long text is cut: after the last sentence end inside the piece, else at its length.
function pieceEnd(text) {
  for (let i = PIECE_LENGTH - 1; i >= 0; i -= 1) {
    if (SENTENCE_END.test(text[i]) && (i + 1 === text.length || text[i + 1] === ' ')) return i + 1;
  }
  return PIECE_LENGTH;
}

function pieces(text) {
  const out = [];
  let rest = collapse(text);
  while (rest.length > PIECE_LENGTH) {
    const end = pieceEnd(rest);
    out.push(rest.slice(0, end).trim());
    rest = rest.slice(end).trim();
  }
  if (rest !== '') out.push(rest);
  return out;
}

function headingMaps(sections) {
  const imrad = new Map();
  const level = new Map();
  for (const section of list(sections)) {
    const key = headingKey(section?.label);
    if (IMRAD_NAMES.has(section?.imrad)) imrad.set(key, section.imrad);
    if (Number.isFinite(section?.level)) level.set(key, section.level);
  }
  return { imrad, level };
}

function sectionPassages(record, sections) {
  const maps = headingMaps(record?.sections);
  const out = [];
  let imrad = 'other';
  let top = '';
  for (const section of sections) {
    const head = collapse(section?.head);
    if (SKIPPED_HEADS.has(head.toLowerCase())) continue;
    const key = headingKey(head);
    imrad = maps.imrad.get(key) ?? imrad;
    const deeper = maps.level.get(key) > 1;
    if (!deeper) top = head;
    const label = (deeper && top !== '' ? `${top} › ${head}` : head) || 'Text';
    let n = 0;
    for (const paragraph of list(section?.paragraphs)) {
      for (const text of pieces(paragraph)) out.push({ kind: 'paragraph', section: label, imrad, n: ++n, text });
    }
  }
  return out;
}

function documentPassages(docText) {
  const out = [];
  for (const block of String(docText ?? '').split(BLANK_LINES)) {
    for (const text of pieces(block)) {
      if (text.length >= MIN_DOC_PIECE) out.push({ kind: 'paragraph', section: 'Text', imrad: 'other', n: out.length + 1, text });
    }
  }
  return out;
}

const cellText = (cell) => collapse(list(cell?.segs).map((seg) => String(seg?.text ?? '')).join(''));

// Each cell with the column it starts in.
function placedCells(row) {
  let column = 0;
  return list(row).map((cell) => {
    const placed = { cell, column, text: cellText(cell) };
    column += Math.max(1, Math.trunc(Number(cell?.span) || 1));
    return placed;
  });
}

function columnHeaders(headerRows) {
  const headers = [];
  for (const row of headerRows) {
    for (const { cell, column, text } of placedCells(row)) {
      if (text === '') continue;
      const span = Math.max(1, Math.trunc(Number(cell?.span) || 1));
      for (let c = column; c < column + span; c += 1) (headers[c] ??= []).push(text);
    }
  }
  return headers.map((texts) => (texts ?? []).join(' '));
}

function bodyLines(bodyRows, headers) {
  const lines = [];
  let group = '';
  for (const row of bodyRows) {
    const [first, ...rest] = placedCells(row);
    const cells = rest.filter((placed) => placed.text !== '');
    if (!first || (first.text === '' && cells.length === 0)) continue;
    if (cells.length === 0) {
      group = first.text;
      lines.push(`${group}:`);
      continue;
    }
    const label = Number(first.cell?.indent) > 0 && group !== '' ? `${group} › ${first.text}` : first.text;
    const values = cells.map(({ column, text }) => (headers[column] ? `${headers[column]}: ${text}` : text));
    lines.push(`${label} — ${values.join('; ')}`);
  }
  return lines;
}

function typesetText(table) {
  const rows = list(table?.rows);
  const headerCount = Math.max(0, Math.trunc(Number(table?.headerRows) || 0));
  const headers = columnHeaders(rows.slice(0, headerCount));
  const lines = [
    ...bodyLines(rows.slice(headerCount), headers),
    ...list(table?.notes).map((note) => collapse(list(note).map((seg) => String(seg?.text ?? '')).join(''))).filter(Boolean),
  ];
  let text = '';
  for (const line of lines) {
    const next = text === '' ? line : `${text}\n${line}`;
    if (next.length > TYPESET_CAP) break;
    text = next;
  }
  return text;
}

function displayPassages(items) {
  const out = [];
  for (const item of list(items)) {
    const label = collapse(item?.label);
    if (label === '') continue;
    const typeset = Boolean(item.typeset && typeof item.typeset === 'object');
    const head = `${label}. ${collapse(item.caption)}`.trim();
    const text = typeset ? `${head}\n${typesetText(item.typeset)}` : head;
    out.push({ kind: 'display', section: label, imrad: 'results', n: 0, text, label, typeset });
  }
  return out;
}

export function buildPassages(record, docText) {
  const sections = list(record?.article?.sections);
  const hasParagraphs = sections.some((section) => list(section?.paragraphs).length > 0);
  const body = hasParagraphs ? sectionPassages(record, sections) : documentPassages(docText);
  const kept = [];
  for (const passage of [...body, ...displayPassages(record?.article?.displayItems)]) {
    const words = terms(passage.text);
    if (words.length === 0) continue;
    kept.push({ id: kept.length, ...passage, terms: words, headTerms: new Set(terms(passage.section)) });
  }
  return kept;
}

// --- ranking -----------------------------------------------------------------------------------

function termCounts(words) {
  const counts = new Map();
  for (const word of words) counts.set(word, (counts.get(word) ?? 0) + 1);
  return counts;
}

// Passage id → its aim boost; later paragraphs of their IMRaD part gain more.
function aimBoosts(passages) {
  const boosts = new Map();
  for (const imrad of ['introduction', 'other']) {
    const paragraphs = passages.filter((p) => p.kind === 'paragraph' && p.imrad === imrad);
    paragraphs.forEach((p, i) => {
      if (AIM_STATEMENT.test(p.text)) boosts.set(p.id, AIM_BOOST * (0.5 + (0.5 * (i + 1)) / paragraphs.length));
    });
  }
  return boosts;
}

function closingFactors(passages) {
  const discussion = passages.filter((p) => p.kind === 'paragraph' && p.imrad === 'discussion');
  return new Map(CLOSING_FACTORS.map((factor, k) => [discussion.at(-1 - k)?.id, factor]));
}

// Two different own terms within PROXIMITY_SPAN token positions.
function ownTermsNear(words, own) {
  let lastWord = null;
  let lastAt = -Infinity;
  let otherAt = -Infinity;
  for (let at = 0; at < words.length; at += 1) {
    const word = words[at];
    if (!own.has(word)) continue;
    if (word !== lastWord) {
      if (at - lastAt <= PROXIMITY_SPAN) return true;
      otherAt = lastAt;
      lastWord = word;
    } else if (at - otherAt <= PROXIMITY_SPAN) return true;
    lastAt = at;
  }
  return false;
}

// Passages that score, best first, each {passage, score, present (own terms held)}.
export function rank(passages, query) {
  const n = Math.max(1, passages.length);
  const counts = passages.map((p) => termCounts(p.terms));
  const avgdl = passages.reduce((sum, p) => sum + p.terms.length, 0) / n || 1;
  const idf = new Map([...query.weights.keys()].map((word) => {
    const df = counts.filter((c) => c.has(word)).length;
    return [word, Math.log(1 + (n - df + 0.5) / (df + 0.5))];
  }));
  const aims = query.aim ? aimBoosts(passages) : new Map();
  const closing = query.closing ? closingFactors(passages) : new Map();
  const scored = [];
  passages.forEach((p, k) => {
    let score = 0;
    let present = 0;
    const norm = K1 * (1 - B + (B * p.terms.length) / avgdl);
    for (const [word, weight] of query.weights) {
      const tf = counts[k].get(word) ?? 0;
      if (tf === 0) continue;
      score += (weight * idf.get(word) * tf * (K1 + 1)) / (tf + norm);
      if (query.own.has(word)) present += 1;
    }
    score += aims.get(p.id) ?? 0;
    const ownInHeading = [...query.own].some((word) => p.headTerms.has(word));
    if (score === 0 && !ownInHeading) return;
    if (ownInHeading) score = score * HEADING_FACTOR + HEADING_BONUS;
    if (present >= 2 && ownTermsNear(p.terms, query.own)) score *= PROXIMITY_FACTOR;
    score *= closing.get(p.id) ?? 1;
    if (!(query.aim && p.imrad === 'introduction')) {
      score *= IMRAD_FACTORS[p.imrad] ?? 1;
      if (query.intents.has(p.imrad)) score *= INTENT_FACTOR;
    }
    scored.push({ passage: p, score, present });
  });
  // Array sort is stable: ties keep passage order.
  return scored.sort((a, b) => b.score - a.score);
}

// --- selection ---------------------------------------------------------------------------------

// The chosen passages within a budget. How the chosen text is measured is our choice: as the
// texts joined by newlines, the way passagesText lays them out (block markers not counted).
function chooser(budget) {
  const chosen = new Map();
  let used = 0;
  return {
    budget,
    size: () => used,
    // A passage already chosen is replaced by a longer form of it (a table with its continuation).
    add(passage) {
      if (!passage) return;
      const old = chosen.get(passage.id);
      if (old && old.text.length >= passage.text.length) return;
      let next = used - (old ? old.text.length : 0) + passage.text.length;
      if (!old && chosen.size > 0) next += 1;
      if (next > this.budget) return;
      chosen.set(passage.id, passage);
      used = next;
    },
    sorted: () => [...chosen.values()].sort((a, b) => a.id - b.id),
  };
}

const reduced = (text) => normalise(text).replace(NON_ALNUM, '');

// The paragraph a selected text comes from, or null.
function selectedParagraph(passages, selected) {
  const paragraphs = passages.filter((p) => p.kind === 'paragraph');
  const key = reduced(selected).slice(0, REDUCED_KEY);
  if (key.length >= MIN_REDUCED_KEY) {
    const holder = paragraphs.find((p) => reduced(p.text).includes(key));
    if (holder) return holder;
  }
  const wanted = new Set(terms(selected));
  const needed = Math.max(MIN_SHARED_TERMS, SHARED_TERMS_SHARE * wanted.size);
  let best = null;
  let bestShared = 0;
  for (const p of paragraphs) {
    const shared = [...new Set(p.terms)].filter((word) => wanted.has(word)).length;
    if (shared > bestShared) [best, bestShared] = [p, shared];
  }
  return bestShared >= needed ? best : null;
}

function mentionedDisplays(texts) {
  const named = new Set();
  for (const text of texts) {
    for (const m of text.matchAll(DISPLAY_MENTION)) {
      named.add(`${m[1].toLowerCase().startsWith('t') ? 'table' : 'figure'} ${m[2].toLowerCase()}`);
    }
  }
  return named;
}

// An untypeset table with the document text that follows its caption there.
function withContinuation(passage, flatDoc) {
  if (passage.typeset || !passage.label.toLowerCase().startsWith('table')) return passage;
  const caption = passage.text.slice(passage.label.length + 2);
  const head = caption.slice(0, CAPTION_HEAD);
  if (head.length < MIN_CAPTION_HEAD) return passage;
  const at = flatDoc().indexOf(head);
  if (at < 0) return passage;
  const more = flatDoc().slice(at + head.length, at + head.length + CONTINUATION_LENGTH).trim();
  return more === '' ? passage : { ...passage, text: `${passage.text}\n${more}` };
}

function declarationsPassage(docText) {
  const text = declarationsExcerpt(docText, { cap: DECLARATIONS_CAP });
  return text === '' ? null : { id: -1, kind: 'declarations', section: 'Declarations', imrad: 'other', n: 0, text };
}

function fillFromIntents(pick, passages, intents, full) {
  for (const intent of intents) {
    const own = passages.filter((p) => p.kind === 'paragraph' && p.imrad === intent);
    if (intent === 'discussion' || intent === 'introduction') own.reverse();
    for (const p of own) {
      if (pick.size() >= full) return;
      pick.add(p);
    }
  }
}

// Fills `pick`; gives the declarations passage (outside the budget) or null.
function select(pick, passages, query, { selected, docText }) {
  const paragraphAt = (id) => (passages[id]?.kind === 'paragraph' ? passages[id] : null);
  const full = RANKED_SHARE * pick.budget;
  if (selected) {
    const own = selectedParagraph(passages, selected);
    if (own) [own.id, own.id - 1, own.id + 1].forEach((id) => pick.add(paragraphAt(id)));
  }
  const ranked = rank(passages, query);
  for (const { passage } of ranked) {
    if (pick.size() >= full) break;
    pick.add(passage);
  }
  if (pick.size() < INTENT_FILL_BELOW * pick.budget) fillFromIntents(pick, passages, query.intents, full);
  for (const { passage } of ranked.slice(0, 3)) {
    for (const id of [passage.id - 1, passage.id + 1]) {
      const neighbour = paragraphAt(id);
      if (neighbour?.section === passage.section) pick.add(neighbour);
    }
  }
  const paragraphs = pick.sorted().filter((p) => p.kind === 'paragraph').map((p) => p.text);
  const named = mentionedDisplays([query.text, ...paragraphs]);
  let flat = null;
  const flatDoc = () => (flat ??= collapse(docText));
  for (const p of passages) {
    if (p.kind === 'display' && named.has(p.label.toLowerCase())) pick.add(withContinuation(p, flatDoc));
  }
  return query.declaration ? declarationsPassage(docText) : null;
}

// --- outline -----------------------------------------------------------------------------------

const leadOf = (text) => LEAD.exec(text)?.[0] ?? text.slice(0, LEAD_FALLBACK);

function outlineOf(passages) {
  const groups = [];
  for (const p of passages) {
    if (p.kind !== 'paragraph') continue;
    if (groups.at(-1)?.section !== p.section) groups.push({ section: p.section, leads: [] });
    groups.at(-1).leads.push(leadOf(p.text));
  }
  const lines = (k) => groups.map((g) => `${g.section}: ${g.leads.slice(0, k).join(' … ')}`).join('\n');
  for (const k of LEAD_TRIES) {
    const text = lines(k);
    if (text.length <= OUTLINE_CAP) return text;
  }
  return lines(1).slice(0, OUTLINE_CAP);
}

// --- route and context pack --------------------------------------------------------------------

export function routeOf(question) {
  const text = String(question ?? '');
  if (LOCATE_ROUTE.test(text)) return 'locate';
  return BROAD_ROUTE.test(text) ? 'broad' : 'specific';
}

const part = (marker, text) => `<<${marker}>>\n${text}`;
const blockLabel = (p) => (p.kind === 'paragraph' ? `${p.section} ¶${p.n}` : p.section);

function firstParagraphs(passages) {
  const first = new Map();
  for (const p of passages) if (p.kind === 'paragraph' && !first.has(p.section)) first.set(p.section, p);
  return [...first.values()];
}

export function retrieve(question, { earlierQuestion = '', anchor = '', record = null, docText = '' } = {}) {
  const text = String(question ?? '');
  const passages = buildPassages(record, docText);
  const selected = collapse(anchor).slice(0, SELECTED_CAP);
  const query = buildQuery(text, { earlier: earlierQuestion, selected });
  const abstract = collapse(record?.counts?.abstractText).slice(0, ABSTRACT_CAP);
  const title = collapse(record?.counts?.title || record?.title);
  const route = routeOf(text);
  const parts = [];
  if (title) parts.push(part('Title', title));
  if (abstract) parts.push(part('A · Abstract — the authors\' own summary, for orientation', abstract));
  if (selected) parts.push(part('The passage the editor selected; the question is about it', selected));

  const pick = chooser(CONTEXT_BUDGET);
  const addOutline = () => {
    const outline = outlineOf(passages);
    if (outline === '') return;
    parts.push(part('Outline: the opening sentence of each paragraph, by section', outline));
    pick.budget -= outline.length;
  };
  if (route === 'broad') addOutline();
  const declarations = select(pick, passages, query, { selected, docText });
  if (pick.size() < SPARSE_SHARE * pick.budget) {
    if (route !== 'broad') addOutline();
    firstParagraphs(passages).forEach((p) => pick.add(p));
  }
  const chosen = declarations ? [...pick.sorted(), declarations] : pick.sorted();

  const cited = {};
  if (abstract) cited.A = { label: 'Abstract', text: abstract };
  chosen.forEach((p, k) => {
    parts.push(part(`P${k + 1} · ${p.section}`, p.text));
    cited[`P${k + 1}`] = { label: blockLabel(p), text: p.text };
  });
  const aboutAbstract = ABOUT_ABSTRACT.test(text);
  return {
    route,
    cited,
    aboutAbstract,
    abstract: aboutAbstract ? '' : abstract,
    context: parts.join('\n\n'),
    passagesText: chosen.map((p) => p.text).join('\n'),
    read: chosen.map((p) => ({ label: blockLabel(p), quote: p.kind === 'declarations' ? '' : p.text.slice(0, 90) })),
    total: passages.length,
  };
}

// --- answers from the analysis -----------------------------------------------------------------

const authorNames = (record) => list(record?.crosscheck?.authors?.authors)
  .filter((a) => typeof a?.name === 'string' && a.name.trim() !== '');

const definedCount = (usage) => (Array.isArray(usage?.defined) ? usage.defined.length : usage?.defined);

function authorsAnswer(record) {
  const authors = authorNames(record);
  if (authors.length === 0) return null;
  const sentences = [`The manuscript lists ${counted(authors.length, 'author', 'authors')}: ${authors.map((a) => a.name.trim()).join(', ')}.`];
  const corresponding = authors.filter((a) => a.corresp === true).map((a) => a.name.trim());
  if (corresponding.length > 0) sentences.push(`Corresponding: ${corresponding.join(', ')}.`);
  if (record.crosscheck.authors.verified === false) sentences.push(UNVERIFIED_AUTHORS);
  return sentences.join(' ');
}

function affiliationsAnswer(record) {
  const names = list(record?.crosscheck?.authors?.affiliations)
    .map((a) => (typeof a === 'string' ? a : (a?.text ?? a?.name)))
    .filter((a) => typeof a === 'string' && a.trim() !== '')
    .map((a) => a.trim());
  if (names.length === 0) return null;
  return `The manuscript lists ${counted(names.length, 'affiliation', 'affiliations')}: ${names.join('; ')}.`;
}

function titleAnswer(record) {
  const title = collapse(record?.counts?.title || record?.title);
  return title ? `The title is “${title}”.` : null;
}

const isCount = (value) => typeof value === 'number' && Number.isFinite(value);

function countAnswer(what, record) {
  const counts = record?.counts ?? {};
  const crosscheck = record?.crosscheck ?? {};
  switch (what) {
    case 'authors': {
      const n = authorNames(record).length;
      return n > 0 ? `The manuscript lists ${counted(n, 'author', 'authors')}.` : null;
    }
    case 'references':
    case 'citations':
      return isCount(counts.references) ? `The reference list has ${counted(counts.references, 'entry', 'entries')}.` : null;
    case 'figures':
    case 'tables': {
      const n = definedCount(crosscheck[what]);
      return isCount(n) ? `The manuscript has ${counted(n, what.slice(0, -1), what)}.` : null;
    }
    case 'words':
      return isCount(counts.bodyWords)
        ? `The main text has ${GROUPING.format(counts.bodyWords)} words and the abstract ${GROUPING.format(isCount(counts.abstractWords) ? counts.abstractWords : 0)}.`
        : null;
    default:
      return isCount(counts.pagesTotal) ? `The PDF has ${counted(counts.pagesTotal, 'page', 'pages')}.` : null;
  }
}

// A sentence read straight from the analysis, or null when the question needs the model.
export function analysisAnswer(question, record) {
  const asked = collapse(question).toLowerCase();
  if (asked === '' || asked.length > MAX_ANSWERED_QUESTION) return null;
  const count = ASKS_COUNT.exec(asked);
  const answers = [
    () => (ASKS_AUTHORS.test(asked) ? authorsAnswer(record) : null),
    () => (ASKS_AFFILIATIONS.test(asked) ? affiliationsAnswer(record) : null),
    () => (ASKS_TITLE.test(asked) ? titleAnswer(record) : null),
    () => (count ? countAnswer(count[1], record) : null),
  ];
  for (const answer of answers) {
    const sentence = answer();
    if (sentence) return sentence;
  }
  return null;
}

// --- where-else search -------------------------------------------------------------------------

function ownOnly(query, dropped = new Set()) {
  for (const word of dropped) query.own.delete(word);
  query.weights = new Map([...query.weights].filter(([word, weight]) => weight >= WEIGHT_OWN && query.own.has(word)));
  return query;
}

function quoteAround(text, own) {
  let at = 0;
  for (const m of text.matchAll(SEARCH_WORD)) {
    if (own.has(terms(m[0])[0])) {
      at = m.index;
      break;
    }
  }
  const start = at - QUOTE_LEAD <= 0 ? 0 : text.lastIndexOf(' ', at - QUOTE_LEAD) + 1;
  const quote = text.slice(start, start + QUOTE_LENGTH);
  if (start + QUOTE_LENGTH >= text.length) return quote;
  const space = quote.lastIndexOf(' ');
  return space > 0 ? quote.slice(0, space) : quote;
}

export function search(passages, question, anchor) {
  const text = String(question ?? '');
  const phrase = QUOTED_PHRASE.exec(text);
  let query = phrase ? ownOnly(buildQuery(phrase[1])) : ownOnly(buildQuery(text), SEARCH_NOISE);
  let excluded = null;
  const selected = collapse(anchor).slice(0, SELECTED_CAP);
  if (!phrase && query.own.size === 0 && selected !== '') {
    query = ownOnly(buildQuery(selected));
    excluded = selectedParagraph(passages, selected)?.id ?? null;
  }
  const o = query.own.size;
  if (o === 0) return { hits: [], needTopic: true };
  const needed = Math.min(o, Math.max(2, Math.min(6, Math.ceil(0.3 * o))));
  const hits = rank(passages, query)
    .filter(({ passage, present }) => present >= needed && passage.id !== excluded)
    .slice(0, SEARCH_HITS)
    .map(({ passage }) => passage)
    .sort((a, b) => a.id - b.id);
  return { hits: hits.map((p) => ({ section: p.section, quote: quoteAround(p.text, query.own) })), needTopic: false };
}
