// The checklist engine: the manuscript laid out as blocks, one checklist section asked of the
// local model, each answer's evidence kept only where its words stand in a block, the missing
// items asked again, and the progress of a guideline run.
import { collapse, documentTokens, normalise, quoteConfirmed, stripMarkers } from './text-tools.js';

const DECLARATION_TERMS = [
  'acknowledg\\w*', 'funding', 'funded\\s+by', 'financial\\s+support', 'supported\\s+(?:by|under)',
  '\\bgrant\\s+no\\b', 'grant\\s+number', 'grant\\s+scheme', 'conflicts?\\s+of\\s+interest',
  'competing\\s+interests?', 'ethic\\w*', 'informed\\s+consent', 'data\\s+availab\\w*',
  'author\\s+contributions?', 'registration\\s+number', 'clinicaltrials', 'orcid',
];
const DECLARATIONS = new RegExp(DECLARATION_TERMS.join('|'), 'gi');
const MAX_DECLARATION_MATCHES = 200;
const WINDOW_MERGE_GAP = 50;
const EXCERPT_JOIN = '\n…\n';

const SKIPPED_HEADS = new Set(['abstract', 'reference', 'references', 'bibliography']);
const BOILERPLATE = /^(?:please cite this article|\*?\s*corresponding author|\d{4}-\d{4}\/©|©\s?\d{4}|e-mail address)/i;
const BLANK_LINES = /\n\s*\n/;
const NON_ALNUM = /[^\p{L}\p{N}]+/gu;
const MIN_TITLE_HEAD = 20;
const MIN_REPEAT_WORDS = 30;
const REPEAT_WORD_LENGTH = 5;
const REPEAT_SHARE = 0.8;
const PARAGRAPH_OVERHEAD = 24;
const DECLARATIONS_OVERHEAD = 60;
const TAIL_BUDGET = 4000;
const GAP_LINE = '…';
const ABSTRACT_LABEL = 'Abstract';
const DECLARATIONS_LABEL = 'Declarations & end matter';

const MAX_ATTEMPTS = 3;
const STATUSES = new Set(['yes', 'no', 'unclear', 'na']);
const EVIDENCE_LABEL = /^\s*(?:title|abstract|body)\s*:/i;
const MIN_ANCHOR_WORDS = 3;
const SECONDS_PER_SECTION = 18;

// --- declarations excerpt ----------------------------------------------------------------------

function declarationWindows(text, before, after) {
  const windows = [];
  for (const m of text.matchAll(DECLARATIONS)) {
    windows.push([Math.max(0, m.index - before), Math.min(text.length, m.index + m[0].length + after)]);
    if (windows.length === MAX_DECLARATION_MATCHES) break;
  }
  windows.sort((a, b) => a[0] - b[0]);
  const merged = [];
  for (const [start, end] of windows) {
    const last = merged.at(-1);
    if (last && start <= last[1] + WINDOW_MERGE_GAP) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return merged;
}

// The passages that mention declarations (funding, ethics, conflicts …), each with its context.
export function declarationsExcerpt(text, { before = 150, after = 500, cap = 3500 } = {}) {
  const source = String(text ?? '');
  const pieces = [];
  let length = 0;
  for (const [start, end] of declarationWindows(source, before, after)) {
    const piece = collapse(source.slice(start, end));
    if (length + piece.length >= cap) {
      pieces.push(piece.slice(0, cap - length));
      break;
    }
    pieces.push(piece);
    length += piece.length;
  }
  return pieces.join(EXCERPT_JOIN);
}

// --- manuscript blocks -------------------------------------------------------------------------

const letters = (text) => String(text ?? '').toLowerCase().replace(NON_ALNUM, '');
const longWords = (text) => String(text ?? '').toLowerCase().split(NON_ALNUM).filter((w) => w.length >= REPEAT_WORD_LENGTH);

function repeatsAbstract(paragraph, abstractWords) {
  if (abstractWords.size === 0) return false;
  const words = longWords(paragraph);
  if (words.length < MIN_REPEAT_WORDS) return false;
  return words.filter((w) => abstractWords.has(w)).length >= REPEAT_SHARE * words.length;
}

function sectionParagraphs(sections, title, abstract) {
  const titleLetters = letters(title);
  const abstractWords = new Set(longWords(abstract));
  const kept = [];
  for (const s of sections) {
    const head = String(s?.head ?? '').trim();
    if (SKIPPED_HEADS.has(head.toLowerCase())) continue;
    const headLetters = letters(head);
    if (headLetters.length >= MIN_TITLE_HEAD && titleLetters.includes(headLetters)) continue;
    for (const raw of s.paragraphs ?? []) {
      const text = String(raw ?? '').trim();
      if (text === '' || BOILERPLATE.test(text) || repeatsAbstract(text, abstractWords)) continue;
      kept.push({ label: head || 'Text', text });
    }
  }
  return kept;
}

function bodyParagraphs(ctx, title, abstract) {
  const sections = ctx?.article?.sections;
  if (Array.isArray(sections) && sections.some((s) => Array.isArray(s?.paragraphs) && s.paragraphs.length > 0)) {
    return sectionParagraphs(sections, title, abstract);
  }
  const body = String(ctx?.counts?.bodyText || ctx?.docText || '');
  return body.split(BLANK_LINES).map((p) => p.trim()).filter(Boolean).map((text) => ({ label: '', text }));
}

// Over budget, the opening paragraphs, a gap and about TAIL_BUDGET characters of the closing ones.
function withinBudget(paragraphs, budget) {
  const cost = (p) => p.text.length + PARAGRAPH_OVERHEAD;
  if (paragraphs.reduce((sum, p) => sum + cost(p), 0) <= budget) return paragraphs;
  const head = [];
  let spent = 0;
  for (const p of paragraphs) {
    if (spent + cost(p) > budget - TAIL_BUDGET) break;
    head.push(p);
    spent += cost(p);
  }
  const tail = [];
  spent = 0;
  for (let i = paragraphs.length - 1; i >= head.length; i -= 1) {
    if (spent + cost(paragraphs[i]) > TAIL_BUDGET) break;
    tail.unshift(paragraphs[i]);
    spent += cost(paragraphs[i]);
  }
  return [...head, null, ...tail];
}

const marked = (id, label, text) => `<<${label ? `${id} · ${label}` : id}>>\n${text}`;

// The manuscript as the model reads it: A (abstract), P1 … (body paragraphs), D (declarations).
export function manuscriptBlocks(ctx, { maxChars = 40000 } = {}) {
  const title = String(ctx?.counts?.title ?? '');
  const abstract = String(ctx?.counts?.abstractText ?? '');
  const blocks = {};
  const parts = [`TITLE: ${title}`];
  if (abstract.trim() !== '') {
    blocks.A = { label: ABSTRACT_LABEL, text: abstract };
    parts.push(marked('A', ABSTRACT_LABEL, abstract));
  }
  const excerpt = declarationsExcerpt(ctx?.docText ?? '');
  const paragraphs = bodyParagraphs(ctx, title, abstract).map((p, i) => ({ ...p, id: `P${i + 1}` }));
  const used = parts.join('\n\n').length + (excerpt ? excerpt.length + DECLARATIONS_OVERHEAD : 0);
  const budget = Math.max(maxChars - used, Math.floor(maxChars / 2));
  let previous = null;
  for (const p of withinBudget(paragraphs, budget)) {
    if (p === null) {
      parts.push(GAP_LINE);
      continue;
    }
    parts.push(marked(p.id, p.label === previous ? '' : p.label, p.text));
    blocks[p.id] = { label: p.label, text: p.text };
    previous = p.label;
  }
  if (excerpt) {
    blocks.D = { label: DECLARATIONS_LABEL, text: excerpt };
    parts.push(marked('D', `${DECLARATIONS_LABEL} (from the full document text)`, excerpt));
  }
  return { text: parts.join('\n\n'), blocks };
}

export const blockList = ({ blocks }) => Object.entries(blocks).map(([id, b]) => ({ id, label: b.label, text: normalise(b.text) }));

// --- evidence ----------------------------------------------------------------------------------

const NO_EVIDENCE = Object.freeze({ evidence: '', where: '' });

// Model evidence as {evidence, where}: an anchor is kept only in a block holding its words.
export function resolveEvidence(evidence, blocks) {
  if (typeof evidence === 'string') return { evidence: evidence.replace(EVIDENCE_LABEL, '').trim(), where: '' };
  const found = anchorBlock(evidence, blocks);
  return found ? { evidence: found.anchor, where: found.block.label } : NO_EVIDENCE;
}

// The block ({id, label, text}) holding an {anchor, passage} of 3+ words: the named block
// first, else the first that holds the words; with the marker-stripped anchor. Null otherwise.
export function anchorBlock(evidence, blocks) {
  if (!evidence || typeof evidence !== 'object' || typeof evidence.anchor !== 'string') return null;
  const anchor = stripMarkers(evidence.anchor);
  const wanted = normalise(anchor);
  if (wanted.split(' ').filter(Boolean).length < MIN_ANCHOR_WORDS) return null;
  const named = String(evidence.passage ?? '').trim().toUpperCase();
  const holds = (b) => b.text.includes(wanted);
  const block = blocks.find((b) => b.id === named && holds(b)) ?? blocks.find(holds);
  return block ? { anchor, block } : null;
}

// --- one checklist section ---------------------------------------------------------------------

const SYSTEM_PROMPT = [
  'You are a meticulous journal editorial assistant evaluating a manuscript against a checklist.',
  'For EACH checklist item, decide one status:',
  '- "yes": the manuscript clearly satisfies the item.',
  '- "no": the manuscript clearly fails or omits the item.',
  '- "unclear": present but cannot be confidently judged from the text.',
  '- "na": the item does not apply to THIS manuscript\'s study type.',
  'Base every judgement ONLY on the manuscript text provided. Do not invent content.',
  '',
  'Judging guidance:',
  '- Answer "yes" when the manuscript satisfies the item, wherever the relevant content appears — it need NOT sit under a heading literally named for the section. A theoretical, computational, or modelling paper\'s METHODS is its model derivation, equations, assumptions, and parameter choices; a review\'s is its search/selection approach. Recognise these as methods and answer "yes" when they are described in adequate detail.',
  '- Reserve "unclear" for GENUINE ambiguity (the content is partial, or you truly cannot tell) — NOT merely because a conventionally-named section is missing.',
  '- Answer "na" when the item does not apply to this study type: e.g. biobank/specimen, human/animal-subject ethics, consent, and sex-disaggregation items for a purely theoretical, computational, or simulation study with no participants, materials, or organisms.',
  '- Items marked "absence_based_success" are satisfied by ABSENCE: if the prohibited content is not present, the status is "yes" (compliant) with no quote; only when offending content IS present answer "no" and quote it.',
  '',
  'The manuscript is given as blocks, each under a <<id · heading>> marker: A is the abstract, P1, P2 … are the body, D is the declarations and end matter.',
  'The "evidence" names where the finding stands: {"passage": "<the block\'s id, exactly as written in its marker>", "anchor": "<four to eight consecutive words copied EXACTLY from that block — the words that carry the finding>"}. Do not invent anchors: the words must stand in the block you name, in that order. Point at the body (P…) rather than the abstract (A) when both hold the finding. Use null when there is nothing to point at (an item that does not apply, cannot be judged, or is met by absence).',
  'The "comment" must be ONE short sentence summarizing what the manuscript does (or fails to do) for this item — specific to THIS manuscript, not a restatement of the question.',
  'Return JSON ONLY: {"items":[{"item_id":"<id>","status":"yes|no|unclear|na","comment":"<one-sentence finding>","evidence":{"passage":"<block id>","anchor":"<4-8 words copied from that block>"}}]}',
].join('\n');

function itemCard(item) {
  const card = { item_id: item.item_id, question: item.item_question };
  if (item.explanation) card.explanation = item.explanation;
  card.how_to_check = item.item_extraction_instruction;
  card.optional = Boolean(item.item_optional);
  if (item.evidence_mode) card.evidence_mode = item.evidence_mode;
  return card;
}

export function checklistMessages(manuscriptText, guide, sectionName, items) {
  const user = `MANUSCRIPT:\n---\n${manuscriptText}\n---\n\n`
    + `GUIDELINE: ${guide?.Name ?? ''} — section "${sectionName}".\n`
    + 'CHECKLIST ITEMS (judge each, return one entry per item_id):\n'
    + JSON.stringify(items.map(itemCard), null, 2);
  return [{ role: 'system', content: SYSTEM_PROMPT }, { role: 'user', content: user }];
}

function readReply(reply, wanted, answers, blocks) {
  const entries = Array.isArray(reply?.items) ? reply.items : [];
  for (const entry of entries) {
    const id = String(entry?.item_id ?? '');
    const status = String(entry?.status ?? '').toLowerCase();
    if (!wanted.has(id) || answers.has(id) || !STATUSES.has(status)) continue;
    const { evidence, where } = resolveEvidence(entry.evidence, blocks);
    answers.set(id, { status, evidence, where, comment: typeof entry.comment === 'string' ? entry.comment.trim() : '' });
  }
}

function itemResult(item, answer) {
  const result = {
    item_id: item.item_id,
    name: item.item_name || item.item_id,
    question: item.item_question,
  };
  if (item.explanation !== undefined) result.explanation = item.explanation;
  return {
    ...result,
    background: item.item_question_background ?? '',
    optional: Boolean(item.item_optional),
    ...(answer ?? { status: 'unclear', evidence: '', where: '', comment: '' }),
  };
}

// The item results of one section, in checklist order. Never throws: a failed call is an
// attempt with no answers, and whatever is still missing after the last attempt is "unclear".
export async function checkSection(ctx, guide, section, { maxChars } = {}) {
  const items = Array.isArray(section?.items) ? section.items : [];
  const wanted = new Set(items.map((i) => String(i.item_id)));
  const answers = new Map();
  for (let attempt = 0; attempt < MAX_ATTEMPTS; attempt += 1) {
    const asked = items.filter((i) => !answers.has(String(i.item_id)));
    if (asked.length === 0) break;
    // The context is frozen for the run, so one layout serves the prompt and its reply.
    const layout = manuscriptBlocks(ctx, { maxChars });
    let reply;
    try {
      reply = await ctx.llm.chatComplete(checklistMessages(layout.text, guide, section.section, asked));
    } catch {
      continue;
    }
    readReply(reply, wanted, answers, blockList(layout));
  }
  return items.map((i) => itemResult(i, answers.get(String(i.item_id))));
}

// --- a guideline run ---------------------------------------------------------------------------

// Evidence the model gave without a block to stand in stays only when the document holds it.
export function clearUnconfirmed(items, tokens) {
  for (const item of items) {
    if (item.evidence && !item.where && !quoteConfirmed(item.evidence, tokens)) item.evidence = '';
  }
}

// Checks each planned section in turn into result.guides[g].sections[s], reporting each step.
// plan: [{record, sections}] in the order of result.guides; settle (items) may amend a
// section's answers. On an abort the result is returned as it stands, its unchecked sections
// left null; the progress is removed either way.
export async function checkGuides(ctx, plan, result, { onUpdate = () => {}, onStatus = () => {}, signal = {}, settle = () => {} } = {}) {
  const tokens = documentTokens(ctx?.docText || ctx?.counts?.bodyText || '');
  for (const [g, { record, sections }] of plan.entries()) {
    for (const [s, section] of sections.entries()) {
      if (signal.aborted) {
        endProgress(result);
        return result;
      }
      onStatus(`${record.Name} · ${section.section}…`);
      const items = await checkSection(ctx, record, section);
      settle(items);
      clearUnconfirmed(items, tokens);
      result.guides[g].sections[s].items = items;
      stepProgress(result);
      onUpdate(structuredClone(result));
    }
  }
  endProgress(result);
  return result;
}

// --- progress ----------------------------------------------------------------------------------

export function startProgress(result, total) {
  result.progress = { started: Date.now(), done: 0, total };
}

export function stepProgress(result) {
  if (result.progress) result.progress.done += 1;
}

export function endProgress(result) {
  delete result.progress;
}

export function timeLeft(progress, now = Date.now()) {
  const left = (progress?.total ?? 0) - (progress?.done ?? 0);
  if (left <= 0) return 'finishing';
  const perSection = progress.done > 0 ? (now - progress.started) / 1000 / progress.done : SECONDS_PER_SECTION;
  const seconds = perSection * left;
  if (seconds < 60) return 'less than a minute left';
  const minutes = Math.round(seconds / 60);
  return `about ${minutes} minute${minutes === 1 ? '' : 's'} left`;
}
