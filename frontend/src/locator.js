// The locator: shows where in the manuscript a finding's quote, heading, label or box is, in the
// formatted article while it is the view, else on the pages; a jump to a page still rendering
// waits for it.
import { findInArticle } from './article-view.js';
import { flashClasses, scrollBehavior } from './motion.js';
import { pageWrap } from './page-column.js';
import {
  documentTokens, longestCommonRun, pageTokens, quoteFragments, runAtLineStart, runIsEnough,
} from './text-tools.js';

const HIT_MS = 2600;
const BOX_MS = 2400;
const SPAN_GAP = 110;
const BAND_MIN = 0.006;
const BOX_MIN = 0.8;
const LABEL_ONLY = /^\s*(fig(?:ure)?|tab(?:le)?)s?\.?\s*(\d{1,3})\s*$/i;
const LABEL_IN_TEXT = /(?<![\p{L}\p{N}])(fig(?:ure)?|tab(?:le)?)s?\.?\s*(\d+)/giu;
const NUMBER_SPAN = /^\s*\d{1,4}\s*$/;
const SHOWN_IN_ARTICLE = 'Shown in the formatted article — the original PDF is still rendering.';

const isFigureWord = (word) => word.toLowerCase().startsWith('fig');
const orZero = (value) => (Number.isFinite(value) ? value : 0);
const pageNumber = (page) => (Number(page) > 0 ? Number(page) : 0);
const spansOf = (wrap) => [...wrap.querySelectorAll('.pdf-text-layer > span')];
const topOf = (span) => (span.dataset.t === undefined ? NaN : Number(span.dataset.t));

export function createLocator({
  pdfPages, articleView, pageProgress, getView, setView, articleReady, setBusyStatus, scrollToWrap, onNotFound,
}) {
  let pending = null;
  const tokensOfWrap = new WeakMap();

  const rendering = () => Boolean(pageProgress) && !pageProgress.hidden;
  const wraps = () => [...pdfPages.querySelectorAll('.pdf-page-wrap')];

  function pageTokensOf(wrap) {
    if (!tokensOfWrap.has(wrap)) {
      const spans = spansOf(wrap);
      const tokens = pageTokens(spans.map((span) => ({ text: span.textContent, t: topOf(span) })));
      tokensOfWrap.set(wrap, {
        spans,
        words: tokens.map((t) => t.word),
        lineStarts: tokens.map((t) => t.lineStart),
        pieces: tokens.map((t) => t.piece),
      });
    }
    return tokensOfWrap.get(wrap);
  }

  function showSpans(spans, wrap) {
    const first = spans[0] ?? wrap;
    const top = pdfPages.scrollTop + first.getBoundingClientRect().top - pdfPages.getBoundingClientRect().top - SPAN_GAP;
    pdfPages.scrollTo({ top: Math.max(0, top), behavior: scrollBehavior() });
    for (const span of spans) flashClasses(span, ['cite-hit'], HIT_MS);
    return true;
  }

  function showRun(wrap, run) {
    const page = pageTokensOf(wrap);
    const pieces = new Set(page.pieces.slice(run.start, run.start + run.length));
    return showSpans([...pieces].map((i) => page.spans[i]), wrap);
  }

  // The formatted article, tried while the original is still rendering.
  function tryArticle(text, options) {
    if (!articleReady() || !articleView.querySelector('.article-sheet')) return false;
    setView('article');
    if (findInArticle(articleView, text, options)) {
      setBusyStatus(SHOWN_IN_ARTICLE);
      return true;
    }
    setView('pdf');
    return false;
  }

  // True when the page is still to come: the article showed it or the jump waits for the page.
  function waitForPage(page, text, options, retry) {
    if (!(page > 0) || pageWrap(pdfPages, page) || !rendering()) return false;
    if (tryArticle(text, options)) return true;
    pending = { page, run: retry };
    setBusyStatus(`Rendering page ${page}…`);
    return true;
  }

  function bandSearch(wrap, box) {
    const { t, h } = box;
    if (!(t >= 0) || !(h > 0)) return false;
    const reach = Math.max(h, BAND_MIN);
    const found = spansOf(wrap).filter((span) => {
      const text = span.textContent;
      return text.trim() !== '' && !NUMBER_SPAN.test(text) && Math.abs(topOf(span) - t) <= reach;
    });
    return found.length > 0 && showSpans(found, wrap);
  }

  // A caption or label heading (a span starting with the label) wins; else the first match.
  function labelSearch(kind, number) {
    const figure = isFigureWord(kind);
    let fallback = null;
    for (const wrap of wraps()) {
      const spans = spansOf(wrap);
      const starts = [];
      let joined = '';
      for (const span of spans) {
        starts.push(joined.length);
        joined += `${span.textContent} `;
      }
      for (const match of joined.matchAll(LABEL_IN_TEXT)) {
        if (isFigureWord(match[1]) !== figure || Number(match[2]) !== number) continue;
        const at = starts.findLastIndex((start) => start <= match.index);
        if (starts[at] === match.index) return showSpans([spans[at]], wrap);
        fallback ??= { span: spans[at], wrap };
      }
    }
    return fallback ? showSpans([fallback.span], fallback.wrap) : false;
  }

  function tokenSearchOnPage(wrap, fragments) {
    const { words, lineStarts } = pageTokensOf(wrap);
    for (const fragment of fragments) {
      const run = runAtLineStart(fragment, words, lineStarts);
      if (!run) continue;
      if (run.length === fragment.length || runIsEnough(run.length, fragment.length) || lineStarts[run.start]) {
        return showRun(wrap, run);
      }
    }
    return false;
  }

  function tokenSearchEverywhere(first, fragments) {
    const order = first ? [first, ...wraps().filter((w) => w !== first)] : wraps();
    for (const fragment of fragments) {
      let best = null;
      for (const wrap of order) {
        const run = longestCommonRun(fragment, pageTokensOf(wrap).words);
        if (run && (!best || run.length > best.run.length)) best = { wrap, run };
        if (run?.length === fragment.length) break;
      }
      if (best && (best.run.length === fragment.length || runIsEnough(best.run.length, fragment.length))) {
        return showRun(best.wrap, best.run);
      }
    }
    return false;
  }

  function locateQuote(text, page = null, box = null) {
    const quote = String(text ?? '');
    const n = pageNumber(page);
    if (getView() === 'article') {
      if (articleReady() && findInArticle(articleView, quote)) return true;
      setView('pdf');
    }
    if (waitForPage(n, quote, {}, () => locateQuote(quote, page, box))) return true;
    const wrap = n > 0 ? pageWrap(pdfPages, n) : null;
    if (wrap && box && bandSearch(wrap, box)) return true;
    const label = LABEL_ONLY.exec(quote);
    if (label) return labelSearch(label[1], Number(label[2]));
    const fragments = quoteFragments(quote, 1);
    if (fragments.length > 0) {
      if (wrap && tokenSearchOnPage(wrap, fragments)) return true;
      if (tokenSearchEverywhere(wrap, fragments)) return true;
    }
    if (wrap) {
      scrollToWrap(wrap);
      return true;
    }
    return false;
  }

  function showBox(wrap, mention) {
    const [l, t, w, h] = [mention.l, mention.t, mention.w, mention.h].map(orZero);
    const page = wrap.getBoundingClientRect();
    const view = pdfPages.getBoundingClientRect();
    const top = pdfPages.scrollTop + page.top - view.top + t * page.height - view.height / 2;
    pdfPages.scrollTo({ top: Math.max(0, top), behavior: scrollBehavior() });
    const box = document.createElement('div');
    box.className = 'jump-box';
    Object.assign(box.style, {
      left: `${l * 100}%`,
      top: `${t * 100}%`,
      width: `${Math.max(w * 100, BOX_MIN)}%`,
      height: `${Math.max(h * 100, BOX_MIN)}%`,
    });
    wrap.append(box);
    setTimeout(() => box.remove(), BOX_MS);
    return true;
  }

  function jumpMention(mention) {
    const m = mention ?? {};
    const snippet = typeof m.snippet === 'string' ? m.snippet : '';
    const n = pageNumber(m.page);
    const options = { within: m.within, anchor: m.anchor, entry: m.entry, label: m.label, number: m.number };
    if (getView() === 'article' && articleReady() && findInArticle(articleView, snippet, options)) return true;
    setView('pdf');
    if (waitForPage(n, snippet, options, () => jumpMention(m))) return true;
    const wrap = n > 0 ? pageWrap(pdfPages, n) : null;
    if (wrap && Number.isFinite(m.w) && Number.isFinite(m.h)) return showBox(wrap, m);
    if (snippet.trim() !== '') {
      const found = locateQuote(snippet, n > 0 ? n : null);
      if (!found) onNotFound?.(snippet);
      return found;
    }
    return false;
  }

  function runPending() {
    const { run } = pending;
    pending = null;
    run();
  }

  return {
    locateQuote,
    jumpMention,
    runPendingJumpFor(page) {
      if (pending && pending.page === Number(page)) runPending();
    },
    flushPendingJump() {
      if (pending) runPending();
    },
  };
}
