// The chat's model exchange without the DOM: the prompts, the whole-manuscript context, the live
// draft of a streaming reply, the check that every cited marker stands in the manuscript, and the
// retried exchange that only ever ends with a verified answer or an error.
import { anchorBlock } from './checklist-engine.js';
import { normalise, verifyQuotes } from './text-tools.js';

export const ATTEMPTS = 3;
const WHOLE_CAP = 60000;
const WHOLE_HEAD = 48000;
const WHOLE_TAIL = 12000;
const WHOLE_CHUNK = 9000;
export const EARLIER_ANSWER_CAP = 500;

const MARKER_GROUP = /\[\s*(\d+(?:\s*,\s*\d+)*)\s*\]/g;
const MARKED_GROUP = /(\s*)\[\s*(\d+(?:\s*,\s*\d+)*)\s*\]/g;
const TRAILING_OPEN = /\[[\d\s,]*$/;
const SPACE_BEFORE_PUNCTUATION = /\s+([.,;:])/g;
const NUMBERS = /\d+/g;
const TABLE_LABEL = /^table\s+S?\d+$/i;
const ANSWER_START = /"answer"\s*:\s*"/;
const HEX4 = /^[0-9a-fA-F]{4}$/;
const SENTENCE_END = /[.!?]$/;

export const SAFE_ANSWER_ERROR = 'Unable to return a safe answer with verified manuscript quotes.';

const PROMPT_HEAD = [
  'You are a thorough academic editor answering questions about a manuscript.',
  'Your job is to answer the user\'s question using ONLY the manuscript text provided in the request.',
  '',
  'Rules:',
  '1. Use ONLY the provided manuscript context. Do not use outside knowledge, prior knowledge, or assumptions.',
  '2. If the manuscript does not contain enough information, say so plainly instead of guessing.',
  '3. Every substantive claim must be supported by a citation into the manuscript.',
  '4. Return EXACTLY one JSON object and nothing else.',
  '5. The JSON object must have exactly two keys: "answer" and "citations".',
  '6. "answer" must be a string and must include inline citation markers like [1], [2] where supported claims appear. Markers are plain numbers 1, 2, 3 in order of first use — never a block id such as [P2] or [A]; the block id goes in "citations" only. Give every marker its own entry in "citations". Numbers inside the manuscript text, such as (26) or [26], point to its reference list: never use them as your markers.',
  '7. "citations" must be an object keyed by citation number. Each value must be an object with exactly two keys:',
];
const PROMPT_WHOLE = [
  '   - "text": an EXACT VERBATIM quote copied from the manuscript',
  '   - "location": set this to null',
  '8. Do not invent quotations. If you cannot provide at least one supporting verbatim quote, say that the manuscript does not provide enough information and cite the closest relevant verbatim quote supporting that limitation.',
];
const PROMPT_PASSAGES = [
  '   - "passage": the id of the block the claim rests on, exactly as written in its <<id · heading>> marker (P3, P7, A …)',
  '   - "anchor": four to eight consecutive words copied EXACTLY from that block, the words that carry the claim',
  '8. Do not invent anchors: the words must stand in the block you name, in that order. If no block supports a claim, do not make the claim.',
];
const PROMPT_NINE = '9. Never cite material that is not present in the provided manuscript context.';
const PROMPT_PASSAGE_TAIL = [
  '10. Answer in at most three short sentences (about 60 words in all), four if the question asks for a list. Say what the manuscript says, not what it does not. Do not restate the question.',
  '11. The context holds the title, the abstract (A) and the passages of the manuscript that best match the question (P1, P2 …), each under a <<id · heading>> marker. It is not the whole manuscript. If these passages do not contain the answer, say in one sentence that the passages you were given do not cover it.',
];
const PROMPT_BODY_FIRST = '12. The abstract is the authors\' own summary, given so you know what the manuscript claims. The editor has read it and wants to know what the body of the manuscript actually says. Answer from the passages and cite them (P…), not the abstract (A). If the passages do not bear out something the abstract claims, say so.';

const REPAIR_LINES = [
  'Your previous reply was invalid. Fix it and return JSON only.',
  'Requirements:',
  '- Use only the provided manuscript context.',
  '- The response must be a single JSON object with exactly "answer" and "citations".',
  '- The answer must include inline citation markers like [1].',
  '- Every citation must be an exact verbatim quote copied from the manuscript.',
  '- Do not include unsupported claims.',
];

export function systemPrompt({ full = false, aboutAbstract = false } = {}) {
  if (full) return [...PROMPT_HEAD, ...PROMPT_WHOLE, PROMPT_NINE].join('\n');
  const lines = [...PROMPT_HEAD, ...PROMPT_PASSAGES, PROMPT_NINE, ...PROMPT_PASSAGE_TAIL];
  if (!aboutAbstract) lines.push(PROMPT_BODY_FIRST);
  return lines.join('\n');
}

// earlier: {question, answer} of the previous exchange, or null.
export function userMessage(context, question, earlier = null) {
  const parts = [`DOCUMENT CONTEXT (use only this manuscript text; no outside information):\n---\n${context}\n---\n\n`];
  if (earlier) {
    parts.push(`EARLIER IN THIS CONVERSATION (so a follow-up makes sense; never cite it):\nQ: ${earlier.question}\nA: ${earlier.answer}\n\n`);
  }
  parts.push(`USER QUESTION:\n${question}`);
  return parts.join('');
}

export const repairMessage = (reason) => [...REPAIR_LINES, `Failure reason: ${reason}`].join('\n');

function chunked(text, head) {
  const chunks = [];
  for (let at = 0; at < text.length; at += WHOLE_CHUNK) {
    chunks.push(`<<${head}_${chunks.length + 1}>>\n${text.slice(at, at + WHOLE_CHUNK).trim()}`);
  }
  return chunks;
}

export function wholeManuscriptContext(docText) {
  const text = String(docText ?? '');
  if (text.length <= WHOLE_CHUNK) return text;
  if (text.length <= WHOLE_CAP) return chunked(text, 'SECTION').join('\n\n');
  return [
    ...chunked(text.slice(0, WHOLE_HEAD), 'SECTION'),
    '<<MIDDLE_CONTENT_OMITTED_FOR_LENGTH>>',
    ...chunked(text.slice(-WHOLE_TAIL), 'TAIL'),
  ].join('\n\n');
}

// --- live draft --------------------------------------------------------------------------------

const ESCAPES = { n: '\n', t: ' ', r: '' };

// The answer text of a reply still streaming, markers removed.
export function liveDraft(reply) {
  const text = String(reply ?? '');
  const start = ANSWER_START.exec(text);
  if (!start) return '';
  let out = '';
  for (let i = start.index + start[0].length; i < text.length; i += 1) {
    const c = text[i];
    if (c === '"') break;
    if (c !== '\\') {
      out += c;
      continue;
    }
    const next = text[i + 1];
    if (next === undefined) break;
    if (next === 'u') {
      const hex = text.slice(i + 2, i + 6);
      if (!HEX4.test(hex)) break;
      out += String.fromCharCode(parseInt(hex, 16));
      i += 5;
      continue;
    }
    out += ESCAPES[next] ?? next;
    i += 1;
  }
  return out.replace(MARKER_GROUP, '').replace(TRAILING_OPEN, '');
}

// --- validation --------------------------------------------------------------------------------

const numbersOf = (group) => group.match(NUMBERS).map(Number);

export function markerNumbers(answer) {
  const seen = new Set();
  for (const m of String(answer).matchAll(MARKER_GROUP)) numbersOf(m[1]).forEach((n) => seen.add(n));
  return [...seen];
}

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v)
  && Object.getPrototypeOf(v) === Object.prototype;

function renumbered(answer, keys) {
  const used = markerNumbers(answer);
  const missing = used.filter((n) => !keys.includes(String(n)));
  const unused = keys.filter((k) => !used.includes(Number(k)));
  if (missing.length === 0 || unused.length === 0) return answer;
  const map = new Map(missing.slice(0, unused.length).map((n, k) => [n, unused[k]]));
  return answer.replace(MARKER_GROUP, (group) => group.replace(NUMBERS, (d) => map.get(Number(d)) ?? d));
}

// Drops the numbers in gone from the answer's groups; an emptied group goes whole, with the
// blank before it when punctuation follows.
function withoutMarkers(answer, gone) {
  if (gone.size === 0) return answer;
  return answer.replace(MARKED_GROUP, (whole, lead, group) => {
    const numbers = numbersOf(group);
    const kept = numbers.filter((n) => !gone.has(n));
    if (kept.length === numbers.length) return whole;
    return kept.length === 0 ? lead : `${lead}[${kept.join(', ')}]`;
  }).replace(SPACE_BEFORE_PUNCTUATION, '$1').trim();
}

function citationOf(value, source) {
  if (value && typeof value === 'object' && typeof value.anchor === 'string' && source.blocks.length > 0) {
    const found = anchorBlock(value, source.blocks);
    if (!found) return { dropped: true };
    if (found.block.id === 'A') return { abstractAnchor: { text: found.anchor } };
    const cited = { text: found.anchor, passage: found.block.label };
    if (TABLE_LABEL.test(found.block.label)) cited.jump = found.block.label;
    return { cited };
  }
  const quote = typeof value === 'string' ? value : value?.text;
  if (typeof quote !== 'string') return { dropped: true };
  const [standing] = verifyQuotes(source.quoteText, [quote]);
  if (standing === undefined) return { dropped: true };
  const wanted = normalise(standing);
  if (source.abstract !== '' && source.abstract.includes(wanted) && !source.body.includes(wanted)) {
    return { abstractQuote: { text: standing } };
  }
  return { cited: { text: standing } };
}

// A model reply checked against the manuscript: {ok: true, answer, citations} or {ok: false,
// reason}. source: {quoteText, abstract, body, blocks ({id: {label, text}})}.
export function validateReply(reply, { quoteText = '', abstract = '', body = '', blocks = {} } = {}) {
  if (!isPlainObject(reply) || Object.keys(reply).sort().join() !== 'answer,citations'
    || typeof reply.answer !== 'string' || !isPlainObject(reply.citations)) {
    return { ok: false, reason: 'Response did not match the required JSON shape.' };
  }
  const answer = renumbered(reply.answer.trim(), Object.keys(reply.citations));
  if (answer === '') return { ok: false, reason: 'Answer was empty.' };
  const markers = markerNumbers(answer);
  if (markers.length === 0) return { ok: false, reason: 'Answer did not include inline citation markers.' };
  const source = {
    quoteText,
    abstract: normalise(abstract),
    body: normalise(body),
    blocks: Object.entries(blocks ?? {}).map(([id, b]) => ({ id, label: b.label, text: normalise(b.text) })),
  };
  const citations = {};
  const asideAnchors = {};
  const asideQuotes = {};
  const dropped = new Set();
  for (const n of markers) {
    const { cited, abstractAnchor, abstractQuote } = citationOf(reply.citations[String(n)], source);
    if (cited) citations[n] = cited;
    else if (abstractAnchor) asideAnchors[n] = abstractAnchor;
    else if (abstractQuote) asideQuotes[n] = abstractQuote;
    else dropped.add(n);
  }
  if (Object.keys(citations).length > 0) {
    Object.keys(asideQuotes).forEach((n) => dropped.add(Number(n)));
    return { ok: true, answer: withoutMarkers(answer, dropped), citations };
  }
  const aside = { ...asideAnchors, ...asideQuotes };
  if (Object.keys(aside).length > 0) return { ok: true, answer: withoutMarkers(answer, dropped), citations: aside };
  return { ok: false, reason: 'Supporting quotes could not be verified against the manuscript.' };
}

// --- the exchange ------------------------------------------------------------------------------

// Asks up to three times; each retry repeats the first two messages with the repair text (the
// invalid reply is never sent back). onDraft receives the live draft while a reply streams.
export async function runExchange({ chatComplete, system, user, compact, source, onDraft = () => {} }) {
  const first = [{ role: 'system', content: system }, { role: 'user', content: user }];
  let messages = first;
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
    let streamed = '';
    onDraft('');
    const reply = await chatComplete(messages, {
      compact,
      onText(piece) {
        streamed += String(piece ?? '');
        onDraft(liveDraft(streamed));
      },
    });
    const checked = validateReply(reply, source);
    if (checked.ok) return { answer: checked.answer, citations: checked.citations };
    messages = [...first, { role: 'user', content: repairMessage(checked.reason) }];
  }
  throw new Error(SAFE_ANSWER_ERROR);
}

// --- copying -----------------------------------------------------------------------------------

const hitLine = (hit) => `  - ${hit.section}: ${quoted(hit.quote)}`;

export function quoted(quote) {
  const text = String(quote ?? '');
  return SENTENCE_END.test(text) ? `…${text}` : `…${text}…`;
}

export function copyText(messages) {
  return messages.map((m) => {
    if (m.role === 'user') {
      const about = m.about ? `[about “${m.about}”] ` : '';
      return `Q${m.full ? ' (whole manuscript)' : ''}: ${about}${m.content}`;
    }
    if (m.role !== 'assistant') return String(m.content ?? '');
    const lines = [`A: ${m.content}`];
    (m.hits ?? []).forEach((hit) => lines.push(hitLine(hit)));
    Object.entries(m.citations ?? {}).forEach(([n, c]) => lines.push(`  [${n}] “${c.text}”`));
    return lines.join('\n');
  }).join('\n\n');
}
