// The model's review as the AI review keeps it: read leniently (lists nested in the wrong place
// recovered, points about block ids or the PDF's text extraction dropped, evidence kept only
// where its words stand in the manuscript), and the writing's progress read from the streamed text.
import { resolveEvidence } from './checklist-engine.js';
import { MAX_RELATED } from './ai-review-prompt.js';
import { REVIEW_PARTS } from './ai-review-store.js';
import { collapse } from './text-tools.js';

export const MAX_POINTS = 4;
export const NO_REVIEW = 'The model returned no review.';

const PART_KEYS = REVIEW_PARTS.map((p) => p.key);
const BLOCK_REFERENCE = /\s*\((?:blocks? |passages? )?P\d+(?:[–-]P?\d+)?\)/gi;
const BLOCK_MENTION = /\btext blocks?\b|\bblocks? (?:[AD]\b|P\d+)|\b(?:P\d+|[AD]) (?:and|to|or) P\d+\b/i;
// χ is no word character, so it takes no \b before it.
const EXTRACTION_MENTION = /\btext extraction\b|(?<!data )\bextraction (?:errors?|artifacts?)\b|\bartifacts? of the (?:text |PDF )?extraction\b|\bcheck the (?:text )?extraction\b|\bthe (?:text )?extraction (?:shows|reads|gives)\b|\bv2\b[^.]*(?:\bchi|χ)/i;

const list = (v) => (Array.isArray(v) ? v : []);
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const clean = (v) => (typeof v === 'string' ? collapse(v).replace(BLOCK_REFERENCE, '').trim() : '');

// Each part's list; an empty one is taken from a point of another list that carries it.
function partLists(reply) {
  const lists = Object.fromEntries(PART_KEYS.map((key) => [key, list(reply?.[key])]));
  for (const key of PART_KEYS) {
    if (lists[key].length > 0) continue;
    const carrier = PART_KEYS.filter((other) => other !== key).flatMap((other) => lists[other])
      .find((point) => Array.isArray(point?.[key]));
    if (carrier) lists[key] = carrier[key];
  }
  return lists;
}

// The publications a point rests on: "R2", 2 or a list of them, each given number once.
export function relatedOf(value, publications) {
  const given = list(publications).slice(0, MAX_RELATED);
  const kept = [];
  for (const entry of Array.isArray(value) ? value : [value]) {
    if (typeof entry !== 'string' && typeof entry !== 'number') continue;
    const n = Number(String(entry).trim().replace(/^R/i, ''));
    if (!Number.isInteger(n) || n < 1 || n > given.length || kept.some((r) => r.n === n)) continue;
    const p = given[n - 1];
    kept.push({ n, title: String(p?.title ?? ''), url: p?.url ?? '', year: p?.year ?? null });
  }
  return kept;
}

function readPoint(raw, key, blocks, publications) {
  if (!isObject(raw)) return null;
  const title = clean(raw.title);
  const why = clean(raw.why);
  const respond = clean(raw.respond);
  const said = `${title} ${why} ${respond}`;
  if (!title || BLOCK_MENTION.test(said) || EXTRACTION_MENTION.test(said)) return null;
  const { evidence, where } = resolveEvidence(raw.evidence, blocks);
  const point = key === 'strengths' ? { title, why, quote: evidence, where } : { title, why, respond, quote: evidence, where };
  const related = relatedOf(raw.related, publications);
  if (related.length > 0) point.related = related;
  return point;
}

// {overall, strengths, major, minor} of a reply; throws when it holds no review at all.
export function parseReview(reply, blocks, publications = []) {
  const overall = typeof reply?.overall === 'string' ? collapse(reply.overall).trim() : '';
  const lists = partLists(reply);
  const review = { overall };
  for (const key of PART_KEYS) {
    review[key] = lists[key].map((raw) => readPoint(raw, key, blocks, publications)).filter(Boolean).slice(0, MAX_POINTS);
  }
  if (!overall && PART_KEYS.every((key) => review[key].length === 0)) throw new Error(NO_REVIEW);
  return review;
}

// --- progress ------------------------------------------------------------------------------------

const STAGES = [
  { stage: 'overall', base: 0.12, span: 0.18 },
  { stage: 'strengths', base: 0.30, span: 0.25 },
  { stage: 'major', base: 0.55, span: 0.25 },
  { stage: 'minor', base: 0.80, span: 0.18 },
];
export const RELATED_PROGRESS = Object.freeze({ stage: 'related', points: 0, fraction: 0.02 });
const READING = Object.freeze({ stage: 'reading', points: 0, fraction: 0.04 });

const occurrences = (haystack, needle) => haystack.split(needle).length - 1;

// {stage, points, fraction} of the text streamed so far.
export function progressOf(streamed) {
  const value = String(streamed ?? '');
  const found = STAGES.filter((s) => value.includes(`"${s.stage}"`)).at(-1);
  if (!found) return READING;
  const points = found.stage === 'overall' ? 0 : occurrences(value.slice(value.lastIndexOf(`"${found.stage}"`)), '"title"');
  return { stage: found.stage, points, fraction: Math.min(0.98, found.base + found.span * Math.min(1, points / 4)) };
}
