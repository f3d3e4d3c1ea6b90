// The page column, find bar, locator and formatted article wired as the shell wires them, over
// test-controlled view state, for the browser tests: window.vt.
import { createArticleView } from '../../src/article-view.js';
import { createFind } from '../../src/find.js';
import { createLocator } from '../../src/locator.js';
import { createPageColumn } from '../../src/page-column.js';

const byId = (id) => document.getElementById(id);
const column = byId('pdfPages');
const articleView = byId('articleView');
const state = { view: 'pdf', ready: false, busy: [], notFound: [], fallbacks: [], fallbackUrls: {} };

function setView(view) {
  state.view = view;
  column.hidden = view !== 'pdf';
  articleView.hidden = view !== 'article';
}

const pages = createPageColumn({
  column,
  progress: byId('pageProgress'),
  onPageFallback: (generation, page) => {
    state.fallbacks.push([generation, page]);
    return Promise.resolve(state.fallbackUrls[page] ?? null);
  },
});
const locator = createLocator({
  pdfPages: column,
  articleView,
  pageProgress: byId('pageProgress'),
  getView: () => state.view,
  setView,
  articleReady: () => state.ready,
  setBusyStatus: (text) => state.busy.push(text),
  scrollToWrap: (element) => pages.scrollToWrap(element),
  onNotFound: (text) => state.notFound.push(text),
});
const find = createFind({
  findBar: byId('findBar'),
  input: byId('findInput'),
  count: byId('findCount'),
  prev: byId('findPrev'),
  next: byId('findNext'),
  close: byId('findClose'),
  getScope: () => (state.view === 'article'
    ? { container: articleView, roots: [articleView] }
    : { container: column, roots: [...column.querySelectorAll('.pdf-text-layer')] }),
});
const article = createArticleView();

// Shows a record's sheet in the article view.
function showArticle(record, options) {
  const sheet = article.buildArticleSheet(record, options);
  articleView.replaceChildren(sheet);
  state.ready = true;
  return sheet;
}

window.vt = { pages, locator, find, article, state, setView, showArticle };
