// The guideline matcher: the local model reads a card of every guideline of a container and the
// opening of the manuscript and names the ones it fits; each guideline's own pattern groups are
// tried on the title, abstract and body; the two are merged, pruned and ordered.
import { itemCount } from './guideline-catalogue.js';

const MAX_GUIDES = 6;
const RULE_PASS_SIZE = 7;
const BODY_CHARS = 12000;
const ABSTRACT_FALLBACK_CHARS = 3000;
const PROMPT_HEAD_CHARS = 9000;
const PROMPT_TAIL_CHARS = 2200;
const PROMPT_TAIL_AFTER = 11000;

// A line holding only the reference heading, bare or after its section number ("7.1 References").
const REFERENCE_HEADS = [
  /^[^\S\n]*(?:references|bibliography|works cited)[^\S\n]*$/im,
  /^[^\S\n]*\d+(?:\.\d+)*\.?[^\S\n]*(?:references|bibliography|works cited)[^\S\n]*$/im,
];

const words = (list) => new RegExp(`\\b(?:${list.join('|')})\\b`, 'i');

// In order: the gate takes the first a record names.
const DOMAIN_TESTS = [
  ['urology', 'urologic'], ['cardiovascular', 'cardiology', 'heart association'], ['oncology', 'cancer'],
  ['neurology', 'stroke', 'neuro'], ['radiology'], ['surgery', 'surgical'], ['pediatric', 'paediatric'],
  ['gynecology', 'gynaecology', 'obstetric'], ['nephrology', 'renal'], ['endocrinology', 'diabetes'], ['psychiatry'],
  ['dermatology'], ['ophthalmology'], ['critical care', 'intensive care', 'emergency medicine'],
].map(words);

const STATISTICS = words(['statistics', 'statistical', 'sampl', 'p-value', 'p-values', 'confidence interval']);
const DOMAIN_SPECIFIC = words([
  'urology', 'urologic', 'cardiovascular', 'cardiology', 'heart association', 'oncology', 'cancer', 'neurology', 'neuro',
  'radiology', 'surgery', 'surgical', 'critical care', 'intensive care', 'emergency medicine', 'pediatric', 'paediatric',
  'obstetric', 'gynecology', 'gynaecology', 'nephrology', 'renal', 'diabetes', 'endocrinology', 'stroke', 'psychiatry',
  'dermatology', 'ophthalmology', 'anesthesiology', 'anaesthesiology', 'association',
]);
const DESIGN_SPECIFIC = words([
  'ai', 'artificial intelligence', 'prediction', 'diagnostic', 'observational', 'trial', 'randomized', 'randomised',
  'meta-analysis', 'systematic review',
]);
const GENERIC = words([
  'declarations', 'abstract', 'author contributions', 'imrad', 'fair', 'open science', 'icmje', 'sampl', 'consort',
  'tripod', 'statistics', 'reporting',
]);

export const MATCHER_PROMPT = [
  'You match a manuscript to the reporting guidelines that genuinely apply to it.',
  'Most guidelines in the catalog will NOT apply to any given manuscript — select only the ones the manuscript clearly fits, and OMIT a guideline whenever you are unsure.',
  'Use the COMBINATION of study design, purpose, methods, reporting cues, and discipline — not a single keyword.',
  'Match a guideline ONLY when the manuscript satisfies its actual scope, not merely a surface-similar word. A guideline for animal experiments needs live animal subjects; a randomized-trial guideline needs randomized human allocation; a domain-specific guideline needs that domain. A generic "experimental system", "evaluation", or "model" does NOT by itself justify a study-design guideline.',
  'Treat an explicit statement like "reported in accordance with X" as strong evidence for X.',
  'Choose at most one primary study-design guideline (empty if none clearly fits), plus any overlay/secondary guideline that clearly applies (e.g. a statistics or data-sharing overlay).',
  'Return JSON ONLY: {"winner_ids":["id",...],"primary_id":"id or empty","reasoning_by_id":{"id":"short reason citing concrete manuscript evidence"}}.',
  'winner_ids must be ids from the allowed list and contain ONLY guidelines you are selecting.',
].join(' ');

const list = (value) => (Array.isArray(value) ? value : []);
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value : '');
const matchingOf = (record) => (isObject(record?.Matching) ? record.Matching : {});
const roleOf = (record) => text(matchingOf(record).Role).toLowerCase();

// --- the texts the groups read ------------------------------------------------------------------

// The text before its reference heading (the earlier of the two forms), trimmed.
export function cutReferences(docText) {
  const source = text(docText);
  const hits = REFERENCE_HEADS.map((re) => re.exec(source)?.index).filter((i) => i !== undefined);
  return (hits.length > 0 ? source.slice(0, Math.min(...hits)) : source).trim();
}

export function matchingTexts(title, abstract, docText) {
  const body = cutReferences(docText).slice(0, BODY_CHARS);
  const t = text(title).trim();
  const a = text(abstract).trim() || body.slice(0, ABSTRACT_FALLBACK_CHARS);
  const joined = (...parts) => parts.filter(Boolean).join('\n\n');
  return { title: t, abstract: a, body, front: joined(t, a), combined: joined(t, a, body) };
}

const ABSTRACT_LIKE = ['abstract', 'keywords', 'study_type'];

// Keywords and study type have no text of their own, and "journal" none at all.
export function selectorText(selector, texts) {
  const fields = text(selector).split('|').map((f) => f.trim().toLowerCase()).filter(Boolean);
  if (fields.length === 0 || fields.includes('full_text')) return texts.combined;
  const title = fields.includes('title');
  const abstract = fields.some((f) => ABSTRACT_LIKE.includes(f));
  if (title && abstract) return texts.front;
  if (title) return texts.title;
  if (abstract) return texts.abstract;
  return texts.front;
}

// --- pattern groups ----------------------------------------------------------------------------

// Each pattern compiled once per matching; one that does not compile never matches.
function patternCompiler() {
  const compiled = new Map();
  return (pattern) => {
    if (!compiled.has(pattern)) {
      let re = null;
      try {
        re = typeof pattern === 'string' ? new RegExp(pattern, 'i') : null;
      } catch {
        re = null;
      }
      compiled.set(pattern, re);
    }
    return compiled.get(pattern);
  };
}

function groupCount(group, texts, compile) {
  const field = selectorText(group?.Field, texts);
  if (field === '') return 0;
  return list(group?.Patterns).filter((p) => compile(p)?.test(field)).length;
}

// {matchedGroups, totalPatterns, size} of a list of groups.
function evaluate(groups, texts, compile) {
  const counts = list(groups).map((g) => groupCount(g, texts, compile));
  return {
    size: counts.length,
    matchedGroups: counts.filter((n) => n > 0).length,
    totalPatterns: counts.reduce((sum, n) => sum + n, 0),
  };
}

// --- what a record's own words say about it ----------------------------------------------------

const recordWords = (record, { description = true } = {}) => [
  record?.Name, record?.LongName, description ? record?.Description : undefined, record?.id,
].map(text).join(' ').toLowerCase();

// A record naming a medical domain fits only a manuscript that names it too.
export function domainGate(record, combined) {
  const own = recordWords(record);
  if (own.trim() === '' || combined === '') return true;
  const test = DOMAIN_TESTS.find((re) => re.test(own));
  return !test || test.test(combined);
}

export function statisticsRank(record) {
  const own = recordWords(record);
  if (!STATISTICS.test(own)) return 0;
  if (DOMAIN_SPECIFIC.test(own)) return 3;
  return DESIGN_SPECIFIC.test(own) ? 2 : 1;
}

const isDomainSpecific = (record) => DOMAIN_SPECIFIC.test(recordWords(record));
const isGeneric = (record) => GENERIC.test(recordWords(record, { description: false }));

// --- rule pass ---------------------------------------------------------------------------------

const ROLE_POINTS = { primary: 16, secondary: 4 };

function ruleScore(record, texts, compile) {
  const m = matchingOf(record);
  const [any, all, negative, strongNegative, strong] = ['RequiredAny', 'RequiredAll', 'Negative', 'StrongNegative', 'StrongPositive']
    .map((key) => evaluate(m[key], texts, compile));
  const fits = (any.size === 0 || any.matchedGroups > 0) && all.matchedGroups === all.size
    && negative.matchedGroups === 0 && strongNegative.matchedGroups === 0 && domainGate(record, texts.combined);
  if (!fits) return 0;
  return 10 * any.totalPatterns + 8 * any.matchedGroups + 10 * all.matchedGroups + 14 * strong.totalPatterns
    + (ROLE_POINTS[roleOf(record)] ?? 0);
}

function rulePassOn(texts, records, compile) {
  return list(records)
    .filter((r) => matchingOf(r).Enabled !== false)
    .map((record) => ({ record, score: ruleScore(record, texts, compile) }))
    .filter((s) => s.score > 0)
    .sort((a, b) => b.score - a.score)
    .slice(0, RULE_PASS_SIZE)
    .map((s) => s.record);
}

// The records the rules pick, at most 7, by rule score; ties keep catalogue order.
export function rule_pass(title, abstract, docText, records) {
  return rulePassOn(matchingTexts(title, abstract, docText), records, patternCompiler());
}

// --- model pass --------------------------------------------------------------------------------

const cut = (value, n) => {
  const s = value === null || value === undefined ? '' : String(value);
  return s.length > n ? `${s.slice(0, n - 1)}…` : s;
};
const cutList = (value, k, n) => list(value).map((v) => cut(v, n)).filter((v) => v.trim() !== '').slice(0, k);

export function guideCard(record) {
  const m = matchingOf(record);
  const card = {
    id: record.id,
    name: text(record.Name) || record.id,
    description: cut(record.Description, 220),
    manuscriptType: cutList(record.ManuscriptType, 4, 40),
    studyType: cutList(record.StudyType, 4, 40),
    keywords: cutList(record.Keywords, 8, 40),
    role: m.Role ?? '',
    domains: cutList(m.Domains, 5, 32),
  };
  if (m.NotFor !== undefined) card.notFor = cut(m.NotFor, 220);
  return card;
}

function matcherUserMessage(records, title, docText) {
  const ids = records.map((r) => r.id);
  const manuscript = cutReferences(docText);
  const tail = manuscript.length > PROMPT_TAIL_AFTER ? `\n…\n${manuscript.slice(-PROMPT_TAIL_CHARS)}` : '';
  return `ALLOWED IDS:\n${JSON.stringify(ids)}\n\nGUIDE CATALOG:\n${JSON.stringify(records.map(guideCard))}\n\n`
    + `MANUSCRIPT (references removed):\n---\n${title ? `TITLE: ${title}\n\n` : ''}`
    + `${manuscript.slice(0, PROMPT_HEAD_CHARS)}${tail}\n---`;
}

// {winners: [id], reasons: Map id → reason, primary: id or ""} of a reply; anything malformed is empty.
function readMatcherReply(reply, ids) {
  const known = new Set(ids);
  const answer = isObject(reply) ? reply : {};
  const winners = [...new Set(list(answer.winner_ids).map((v) => String(v ?? '').trim()))].filter((id) => known.has(id));
  const reasons = new Map(Object.entries(isObject(answer.reasoning_by_id) ? answer.reasoning_by_id : {})
    .map(([id, reason]) => [id.trim(), text(reason).trim()])
    .filter(([id, reason]) => known.has(id) && reason !== ''));
  const primary = typeof answer.primary_id === 'string' ? answer.primary_id.trim() : '';
  return { winners, reasons, primary };
}

function pickGate(record, texts, compile, requireAny) {
  const m = matchingOf(record);
  const gateAll = list(m.GateAll);
  if (gateAll.length > 0 && evaluate(gateAll, texts, compile).matchedGroups < gateAll.length) return false;
  const any = list(m.RequiredAny);
  return !requireAny || any.length === 0 || evaluate(any, texts, compile).matchedGroups > 0;
}

async function modelPass(ctx, records, texts, compile, { system, requireAny, docText }) {
  let reply = null;
  try {
    reply = await ctx.llm.chatComplete([
      { role: 'system', content: system },
      { role: 'user', content: matcherUserMessage(records, texts.title, docText) },
    ]);
  } catch {
    reply = null;
  }
  const { winners, reasons, primary } = readMatcherReply(reply, records.map((r) => r.id));
  const byId = new Map(records.map((r) => [r.id, r]));
  const kept = winners.map((id) => byId.get(id))
    .filter((r) => domainGate(r, texts.combined) && pickGate(r, texts, compile, requireAny))
    .map((r) => ({ ...r, matchReason: reasons.get(r.id) ?? '' }));
  return { kept, primary: kept.some((r) => r.id === primary) ? primary : '' };
}

// --- merging -----------------------------------------------------------------------------------

const overlapsOf = (record) => list(matchingOf(record).Overlaps);

function withoutOverlaps(records) {
  const kept = [];
  for (const r of records) {
    const clash = kept.some((k) => overlapsOf(k).includes(r.id) || overlapsOf(r).includes(k.id));
    if (!clash) kept.push(r);
  }
  return kept;
}

// A domain-specific statistics guide (rank 3) makes the general ones redundant.
function pruneStatistics(records) {
  const ranks = records.map(statisticsRank);
  if (Math.max(0, ...ranks) !== 3) return records;
  return records.filter((_, i) => ranks[i] === 0 || ranks[i] === 3);
}

function ordered(records) {
  return records.map((record, i) => {
    const items = itemCount(record);
    const score = Math.max(0, 100 - 10 * i) + (isDomainSpecific(record) ? 120 : 0) + 40 * statisticsRank(record)
      - (isGeneric(record) ? 20 : 0) - 0.15 * items;
    return { record, score, items, i };
  }).sort((a, b) => b.score - a.score || a.items - b.items || a.i - b.i).map((s) => s.record);
}

// The matched guidelines of a container, at most six, in their final order, each with its
// matchReason and primary. Never throws: a failed model call is a model pass that picked nothing.
export async function match(ctx, records, { system = MATCHER_PROMPT, max = MAX_GUIDES, requireAny = true } = {}) {
  const container = list(records);
  const docText = text(ctx?.docText) || text(ctx?.counts?.bodyText);
  const texts = matchingTexts(ctx?.counts?.title, ctx?.counts?.abstractText, docText);
  const compile = patternCompiler();
  const model = await modelPass(ctx, container, texts, compile, { system, requireAny, docText });
  const merged = [...model.kept];
  for (const record of rulePassOn(texts, container, compile)) {
    if (roleOf(record) === 'secondary' && !merged.some((r) => r.id === record.id)) merged.push({ ...record, matchReason: '' });
  }
  return ordered(pruneStatistics(withoutOverlaps(merged)))
    .slice(0, Math.max(0, max))
    .map((r) => ({ ...r, primary: model.primary !== '' && r.id === model.primary }));
}
