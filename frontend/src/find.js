// The find bar: marks every occurrence of the query in the shown view (the page column's text
// layers or the formatted article) and steps through them.
import { scrollBehavior } from './motion.js';

const TYPING_MS = 160;

// Lower case of the same length, so that offsets found in it hold in the original text.
function lowerInPlace(text) {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  return Array.from(text, (c) => {
    const l = c.toLowerCase();
    return l.length === c.length ? l : c;
  }).join('');
}

function textNodesOf(root) {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.data.trim() !== '' && !node.parentElement?.closest('mark.search-hit')) nodes.push(node);
  }
  return nodes;
}

// Wraps each occurrence in the node in a hit mark; answers the marks in text order.
function markOccurrences(node, query) {
  const lower = lowerInPlace(node.data);
  const starts = [];
  for (let at = lower.indexOf(query); at >= 0; at = lower.indexOf(query, at + query.length)) starts.push(at);
  const marks = [];
  for (const at of starts.reverse()) {
    const hit = node.splitText(at);
    hit.splitText(query.length);
    const mark = node.ownerDocument.createElement('mark');
    mark.className = 'search-hit';
    hit.replaceWith(mark);
    mark.append(hit);
    marks.push(mark);
  }
  return marks.reverse();
}

// getScope() → {container, roots}: where to search and what scrolls.
export function createFind({ findBar, input, count, prev, next, close, getScope }) {
  const doc = findBar.ownerDocument;
  let hits = [];
  let current = -1;
  let searched = null;
  let timer = 0;

  function removeMarks() {
    const parents = new Set();
    for (const mark of doc.querySelectorAll('mark.search-hit')) {
      parents.add(mark.parentNode);
      mark.replaceWith(...mark.childNodes);
    }
    for (const parent of parents) parent?.normalize();
    hits = [];
    current = -1;
  }

  function show(index) {
    hits[current]?.classList.remove('current');
    current = index;
    const hit = hits[current];
    hit.classList.add('current');
    count.textContent = `${current + 1} / ${hits.length}`;
    const { container } = getScope();
    if (!container) return;
    const box = container.getBoundingClientRect();
    const top = container.scrollTop + hit.getBoundingClientRect().top - box.top - box.height / 2;
    container.scrollTo({ top: Math.max(0, top), behavior: scrollBehavior() });
  }

  function search() {
    clearTimeout(timer);
    timer = 0;
    removeMarks();
    const query = input.value;
    searched = query;
    if (query.trim() === '') {
      count.textContent = '';
      return;
    }
    const wanted = lowerInPlace(query);
    for (const root of getScope().roots ?? []) {
      for (const node of textNodesOf(root)) hits.push(...markOccurrences(node, wanted));
    }
    if (hits.length === 0) count.textContent = 'No results';
    else show(0);
  }

  function step(by) {
    if (timer || searched !== input.value || hits.length === 0 || !hits[0].isConnected) {
      search();
      return;
    }
    show((current + by + hits.length) % hits.length);
  }

  function clear() {
    clearTimeout(timer);
    timer = 0;
    input.value = '';
    searched = null;
    removeMarks();
    count.textContent = '';
  }

  input.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(search, TYPING_MS);
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      step(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      clear();
      input.blur();
    }
  });
  prev.addEventListener('click', () => step(-1));
  next.addEventListener('click', () => step(1));
  close.addEventListener('click', clear);
  doc.addEventListener('keydown', (event) => {
    if (!(event.metaKey || event.ctrlKey) || event.altKey || event.key.toLowerCase() !== 'f' || findBar.hidden) return;
    event.preventDefault();
    input.focus();
    input.select();
  });

  return {
    clear,
    refresh() {
      if (input.value.trim() !== '') search();
      else removeMarks();
    },
  };
}
