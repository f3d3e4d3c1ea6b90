// The floating toolbar over a text selection in the PDF pages or the formatted article: Bookmark
// keeps the passage, Ask hands it to the chat.
import { html } from './html.js';
import { icon } from './icons.js';
import { elementOf } from './results-blocks.js';
import { collapse } from './text-tools.js';

const MIN_CHARS = 3;
const ABOVE_PX = 38;
const TOP_MARGIN_PX = 8;

const elementAt = (node) => (node instanceof Element ? node : node?.parentElement ?? null);

// The selection's passage and page, when it qualifies.
export function selectedPassage(selection, { pdfPages, articleView }) {
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const quote = collapse(selection.toString());
  if (quote.length < MIN_CHARS) return null;
  const anchor = elementAt(selection.anchorNode);
  const wrap = anchor?.closest('.pdf-page-wrap');
  if (wrap && pdfPages?.contains(wrap)) {
    const page = Number(/^page-(\d+)$/.exec(wrap.id)?.[1]);
    return { quote, page: Number.isFinite(page) ? page : null };
  }
  if (anchor && articleView?.contains(anchor)) return { quote, page: null };
  return null;
}

export function installBookmarkToolbar({ pdfPages, articleView, canAskNow, onBookmark, onAsk }) {
  const bar = elementOf(html`<div class="bm-float" role="toolbar" aria-label="Selected passage" hidden>
<button type="button" class="bm-float-btn bm-float-keep">${icon('bookmark-plus')}<span>Bookmark</span></button>
<button type="button" class="bm-float-btn bm-float-ask" title="Ask the chat about this passage">${icon('chat-dots')}<span>Ask</span></button></div>`);
  document.body.append(bar);
  let passage = null;

  const hide = () => {
    bar.hidden = true;
    passage = null;
  };

  function show(selection) {
    const rect = selection.getRangeAt(0).getBoundingClientRect();
    bar.querySelector('.bm-float-ask').hidden = !canAskNow();
    bar.hidden = false;
    bar.style.left = `${rect.left + rect.width / 2}px`;
    bar.style.top = `${Math.max(TOP_MARGIN_PX, rect.top - ABOVE_PX)}px`;
  }

  function onMouseUp() {
    // The selection is final only once the mouse-up has been handled.
    setTimeout(() => {
      const selection = document.getSelection();
      passage = selectedPassage(selection, { pdfPages, articleView });
      if (passage) show(selection);
      else hide();
    }, 0);
  }

  function use(fn) {
    const chosen = passage;
    document.getSelection()?.removeAllRanges();
    hide();
    if (chosen) fn(chosen);
  }

  for (const region of [pdfPages, articleView]) region?.addEventListener('mouseup', onMouseUp);
  document.addEventListener('mousedown', (event) => {
    if (!bar.contains(event.target)) hide();
  }, true);
  document.addEventListener('scroll', () => {
    if (!bar.hidden) hide();
  }, true);
  bar.querySelector('.bm-float-keep').addEventListener('click', () => use(onBookmark));
  bar.querySelector('.bm-float-ask').addEventListener('click', () => use((p) => onAsk(p.quote)));
  return { hide, element: bar };
}
