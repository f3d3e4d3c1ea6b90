// The Keywords tile: the list against the limit, whether each keyword adds a term beyond the
// title, and keywords the local model suggests from the title and abstract.
import { html } from './html.js';
import { icon } from './icons.js';
import { plural } from './limits.js';
import { areaRow, elementOf, timesText } from './results-blocks.js';

const STOP_WORDS = new Set(('a an and are as at be by for from in into is it its of on or that the their this to with '
  + 'using use used via vs versus between among after before during over under within without study trial').split(' '));
const MAX_SUGGESTIONS = 5;
const MAX_WORDS = 5;
const ABSTRACT_CHARS = 3000;

export const EASE_GUIDELINES_URL = 'https://ease.org.uk/publications/author-guidelines-authors-and-translators/';

// The terms of a text: lower-case words, a plural "s" folded, stop words dropped.
export function termsOf(text) {
  return String(text ?? '').toLowerCase().split(/[^\p{L}\p{N}]+/u)
    .map((w) => (w.length > 3 && w.endsWith('s') && !w.endsWith('ss') ? w.slice(0, -1) : w))
    .filter((w) => w !== '' && !STOP_WORDS.has(w));
}

export function addsTerm(keyword, title) {
  const titled = new Set(termsOf(title));
  return termsOf(keyword).some((t) => !titled.has(t));
}

const keywordText = (k) => String(typeof k === 'string' ? k : k?.text ?? '').trim();

export function keywordsVerdict(keywords, title) {
  const repeats = keywords.filter((k) => !addsTerm(keywordText(k), title)).length;
  if (repeats > 0) return { verdict: `${repeats} ${plural(repeats, 'keyword')} already in the title`, tone: 'warn' };
  return { verdict: 'Each keyword adds a term beyond the title', tone: 'ok' };
}

const phrased = (text) => ` ${String(text ?? '').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim()} `;

function occurrences(haystack, needle) {
  let n = 0;
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length - 1)) n += 1;
  return n;
}

function cleanSuggestion(text) {
  return String(text ?? '').replace(/\s+/g, ' ').trim()
    .replace(/^["“]/, '').replace(/["”.;,]$/, '').trim();
}

// The model's suggestions kept: short whole phrases of the abstract that add a term and repeat
// neither a listed keyword nor an earlier suggestion; at most five.
export function filterSuggestions(answer, { title, keywords, abstract, docText }) {
  const inAbstract = phrased(abstract);
  const counted = phrased(docText || abstract);
  const seen = new Set(keywords.map((k) => phrased(keywordText(k))));
  const out = [];
  for (const s of Array.isArray(answer?.suggestions) ? answer.suggestions : []) {
    const keyword = cleanSuggestion(s?.keyword);
    const phrase = phrased(keyword);
    if (!keyword || keyword.split(' ').length > MAX_WORDS || !inAbstract.includes(phrase)) continue;
    if (!addsTerm(keyword, title) || seen.has(phrase)) continue;
    seen.add(phrase);
    out.push({ keyword, why: String(s?.why ?? '').trim(), uses: Math.max(1, occurrences(counted, phrase)) });
    if (out.length === MAX_SUGGESTIONS) break;
  }
  return out;
}

export function suggestionMessages({ title, keywords, abstract }) {
  const now = keywords.map(keywordText).filter(Boolean);
  return [
    { role: 'system', content: 'You suggest keywords for a scientific manuscript so that readers and indexing services can find it. Return JSON only.' },
    {
      role: 'user',
      content: ['KEYWORD SUGGESTIONS', `TITLE: ${title}`, `KEYWORDS NOW: ${now.length > 0 ? now.join('; ') : 'none listed'}`, 'ABSTRACT:',
        String(abstract ?? '').slice(0, ABSTRACT_CHARS), '',
        'Suggest up to 5 keywords that would help researchers find this manuscript and that the title and the current keywords do not already cover: the methods, population, setting, outcomes or concepts it is about. Each suggestion must be a term or short phrase of 1 to 4 words that the abstract itself uses. Say in one short sentence why each helps: what it covers that the title and keywords miss.',
        'Return ONLY JSON: {"suggestions":[{"keyword":"...","why":"..."}]}'].join('\n'),
    },
  ];
}

const titleOf = (ctx) => String(ctx.counts?.title ?? '');
const listOf = (ctx) => (Array.isArray(ctx.counts?.keywords) ? ctx.counts.keywords : null);

function findKeyword(k, tools) {
  const text = keywordText(k);
  if (k?.at && Number(k.page) > 0) return tools.jumpMention({ snippet: k.line || text, page: k.page, ...k.at });
  return tools.locateQuote(k?.line || text, k?.page ?? null);
}

const REPEAT_REASON = 'Databases and search engines index the title and the keywords together, so a keyword that only repeats the title adds no reach. Many journals therefore ask for keywords that are not already in the title. A term the title does not already carry — a method, a population, a broader field — helps the manuscript be found by readers searching for it.';
const EASE_SOURCE = 'EASE Guidelines for Authors and Translators of Scientific Articles to be Published in English';

function repeatView(k, ctx) {
  const text = keywordText(k);
  return {
    title: text,
    build(body, tools) {
      const card = elementOf(html`<div class="registry-card is-done au-overview kw-repeat"></div>`);
      areaRow(card, 'repeat', 'Already in the title', `“${text}” repeats a word of the title`, 'warn', null);
      card.append(elementOf(html`<p class="kw-title">Title: ${titleOf(ctx)}</p>`));
      card.append(elementOf(html`<section class="au-sec"><div class="au-sec-label">Why it matters</div><p class="kw-why">${REPEAT_REASON}</p></section>`));
      card.append(elementOf(html`<section class="au-sec"><div class="au-sec-label">What the guidelines say</div>
<blockquote class="kw-quote">“List of keywords: include all relevant scientific terms or only additional keywords that are absent from the title (if required by the editors).”</blockquote>
<a class="kw-link" href="${EASE_GUIDELINES_URL}" target="_blank" rel="noopener" data-tip="${EASE_SOURCE} (European Science Editing, 2018)">EASE guidelines for authors</a></section>`));
      if (text) {
        const show = elementOf(html`<button type="button" class="btn btn-sm kw-show">Show in the manuscript</button>`);
        show.addEventListener('click', () => findKeyword(k, tools));
        card.append(show);
      }
      body.append(card);
    },
  };
}

function listedView(ctx, keywords, verdict) {
  return {
    title: 'Listed in the manuscript',
    count: keywords.length,
    build(body, tools) {
      const card = elementOf(html`<div class="registry-card is-done au-overview kw-card"></div>`);
      areaRow(card, 'listed', 'Listed in the manuscript', verdict.verdict, verdict.tone, null);
      card.append(elementOf(html`<p class="registry-note">The keywords as printed on page ${keywords[0]?.page ?? 1}. Click one to find it there. A keyword that only repeats a word of the title is flagged: databases index the title and the keywords together, so it adds no reach.</p>`));
      const list = elementOf(html`<div class="kw-list"></div>`);
      for (const k of keywords) {
        const text = keywordText(k);
        if (addsTerm(text, titleOf(ctx))) {
          const button = elementOf(html`<button type="button" class="kw-item" data-tip="Find this in the manuscript">${icon('tag')}<span>${text}</span></button>`);
          button.addEventListener('click', () => findKeyword(k, tools));
          list.append(button);
          continue;
        }
        const warn = elementOf(html`<div class="kw-item kw-warn"><button type="button" class="kw-find">${icon('search')}<span>${text}</span></button>
<span class="kw-line">Already in the title</span><button type="button" class="kw-why-btn" aria-label="Why this matters" data-tip="Why a keyword already in the title is usually not advised">${icon('chevron-right')}</button></div>`);
        warn.querySelector('.kw-find').addEventListener('click', () => findKeyword(k, tools));
        warn.querySelector('.kw-why-btn').addEventListener('click', () => tools.openSubView(repeatView(k, ctx)));
        list.append(warn);
      }
      card.append(list);
      body.append(card);
    },
  };
}

function suggestedView(suggestions) {
  return {
    title: 'Suggested keywords',
    count: suggestions.length,
    build(body, tools) {
      const card = elementOf(html`<div class="registry-card is-done au-overview kw-card">
<p class="registry-note">Suggested by the AI model on this computer from the title and abstract; each is a term the abstract uses that the title and the listed keywords do not already cover. Click one to find it in the manuscript.</p></div>`);
      for (const s of suggestions) {
        const button = elementOf(html`<button type="button" class="kw-item kw-suggestion">${icon('lightbulb')}<span class="kw-text"><b>${s.keyword}</b><small>${s.why}</small><small>Used ${timesText(s.uses)} in the manuscript</small></span></button>`);
        button.addEventListener('click', () => tools.locateQuote(s.keyword));
        card.append(button);
      }
      body.append(card);
    },
  };
}

function suggestionRow(ctx, job) {
  if (job.running) return { verdict: 'Suggesting keywords from the title and abstract…', tone: 'info', open: null };
  if (job.failed) return { verdict: 'The suggestions could not be made: the AI model did not answer.', tone: 'bad', open: null };
  const found = job.result?.suggestions;
  if (!Array.isArray(found)) return { verdict: 'Suggested once the manuscript has been read', tone: 'info', open: null };
  if (found.length === 0) return { verdict: 'Nothing to suggest: the title and keywords already cover what the abstract is about', tone: 'ok', open: null };
  return { verdict: `${found.length} ${plural(found.length, 'keyword')} suggested`, tone: 'info', open: suggestedView(found) };
}

export const keywordsTile = {
  key: 'keywords',
  label: 'Keywords',
  description: 'The keywords the manuscript lists, against the usual limit; whether each adds a term beyond the title; and keywords the AI model on this computer suggests from the title and abstract.',
  tile(ctx) {
    const keywords = listOf(ctx);
    if (keywords) return { value: keywords.length };
    if (ctx.counts && ctx.counts.keywords === null && ctx.analysing) {
      return { value: null, pending: true, pendingTitle: 'Reading the keyword list; the number appears when that is done.' };
    }
    return {
      value: 0,
      missing: { reason: 'keywords.not-analyzed', note: 'Analyzed before keyword lists were read: analyze the manuscript again to read its keywords.' },
    };
  },
  pane: {
    title: 'Keywords',
    count: (ctx) => listOf(ctx)?.length ?? null,
    about: 'KEYWORD COUNT counts the keywords against a typical journal’s limit. LISTED IN THE MANUSCRIPT shows each keyword as printed, finding it on the page, and says whether it adds a term the title does not already carry. SUGGESTED KEYWORDS are terms the abstract uses that the title and keywords miss, suggested by the AI model on this computer.',
    empty(ctx) {
      if (listOf(ctx)) return null;
      if (ctx.counts?.keywords === null) return 'Reading the keywords…';
      return 'This manuscript was analyzed before keywords were read. Analyze it again to read its keyword list.';
    },
    areas(ctx, extras) {
      const keywords = listOf(ctx);
      const listed = keywords.length > 0 ? { ...keywordsVerdict(keywords, titleOf(ctx)) } : null;
      const rows = [{
        key: 'listed',
        label: 'Listed in the manuscript',
        verdict: listed?.verdict ?? (ctx.counts?.tiles?.keywords?.note || 'No keyword list was found on the first pages.'),
        tone: listed?.tone ?? 'info',
        open: listed ? listedView(ctx, keywords, listed) : null,
      }];
      const suggested = suggestionRow(ctx, extras.job);
      rows.push({ key: 'suggested', label: 'Suggested keywords', ...suggested });
      return rows;
    },
  },
  job: {
    chip: { text: 'suggesting…', title: 'The AI model on this computer is suggesting keywords from the title and abstract' },
    ready: (ctx) => Array.isArray(ctx.counts?.keywords) && String(ctx.counts?.abstractText ?? '').trim() !== '' && !ctx.analysing,
    sig: (ctx) => [titleOf(ctx), ...listOf(ctx) ?? []].map((k) => (typeof k === 'string' ? k : keywordText(k))).join('\n'),
    async run(ctx, { llm }) {
      const keywords = listOf(ctx) ?? [];
      const abstract = String(ctx.counts?.abstractText ?? '');
      const answer = await llm(suggestionMessages({ title: titleOf(ctx), keywords, abstract }), { compact: true });
      return { suggestions: filterSuggestions(answer, { title: titleOf(ctx), keywords, abstract, docText: ctx.docText || ctx.counts?.bodyText }) };
    },
  },
};

