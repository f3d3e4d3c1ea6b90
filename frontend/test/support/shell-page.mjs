// The built page (dist/) on the mock core in headless Chromium, with the shell's test hooks, and
// the small files and library records the shell tests open.
import { after, before } from 'node:test';
import { launchChromium } from './chromium.mjs';
import { startServer } from './static-server.mjs';

export const SAMPLE_TITLE_START = 'Evening light exposure';

export async function startShellPages() {
  const app = await startServer();
  const browser = await launchChromium();
  return {
    // storage: local-storage items set before the page's own scripts run; init: a script (or
    // [script, argument]) run before them too (a stand-in shell bridge, say); prepare: called
    // with the page before it loads (to set its clock, say); ready: wait for the engine.
    async open({ storage = {}, init = null, query = '', prepare = null, ready = true } = {}) {
      const page = await browser.newPage();
      await prepare?.(page);
      await page.addInitScript((items) => {
        if (sessionStorage.getItem('vt-test-seeded')) return;
        sessionStorage.setItem('vt-test-seeded', '1');
        localStorage.clear();
        for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
      }, storage);
      if (init) await page.addInitScript(...(Array.isArray(init) ? init : [init]));
      await page.goto(`${app.origin}/index.html?testHooks=1&mockPageDelay=40${query}`);
      // A starved machine can take many seconds to boot the page: the limit only ends a page that never boots.
      await page.waitForFunction((engine) => window.__vtShell !== undefined && (!engine || window.__vtShell.views.setup.isReady()),
        ready, { timeout: 60000 });
      return page;
    },
    async close() {
      await browser.close();
      await app.close();
    },
  };
}

// One server and browser for a test file's pages: suite.pages, from before its tests to after.
export function shellPagesSuite() {
  const suite = { pages: null };
  before(async () => {
    suite.pages = await startShellPages();
  });
  after(async () => {
    await suite.pages?.close();
  });
  return suite;
}

export const WORKSPACE_KEY = 'paper.pdf:7';

// A page with one manuscript open from the library.
export async function workspacePage(pages, { storage = {}, reducedMotion = 'no-preference' } = {}) {
  const page = await pages.open({ storage: { ...libraryStorage(libraryRecord(WORKSPACE_KEY)), ...storage } });
  await page.emulateMedia({ reducedMotion });
  await openFromLibrary(page, WORKSPACE_KEY);
  return page;
}

// A tiny file for the picker or a drop: the mock core never parses it.
export const pdfFile = (name, type = 'application/pdf') => ({ name, mimeType: type, buffer: Buffer.from('%PDF-1.4\n') });
export const textFile = (name) => ({ name, mimeType: 'text/plain', buffer: Buffer.from('notes\n') });

// Drops files on the page with a synthetic DataTransfer, as a drag from the desktop would.
export async function dropFiles(page, files) {
  await page.evaluate((list) => {
    const data = new DataTransfer();
    for (const f of list) data.items.add(new File([f.text], f.name, { type: f.type }));
    const target = document.getElementById('app');
    target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data }));
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
  }, files.map((f) => ({ name: f.name, type: f.mimeType, text: f.buffer.toString() })));
}

// A library record as the run recorder stores it.
export function libraryRecord(pdfKey, { title = pdfKey, pagesRead = 3, pagesTotal = 3, pagesUnread, crosscheck, article } = {}) {
  const name = pdfKey.slice(0, pdfKey.lastIndexOf(':'));
  return {
    pdfKey,
    name,
    size: Number(pdfKey.slice(pdfKey.lastIndexOf(':') + 1)),
    analyzedAt: 1_700_000_000_000,
    title,
    sections: [{ label: 'Introduction', page: 1 }, { label: 'Methods', page: 2 }],
    counts: { title, pagesRead, pagesTotal, pagesUnread, abstractText: 'An abstract.', bodyText: 'A body.' },
    crosscheck: crosscheck ?? { references: { references: [] } },
    article: article ?? { abstractParagraphs: ['An abstract.'], sections: [{ head: 'Introduction', paragraphs: ['Text.'] }] },
    docText: `${title} text`,
  };
}

export const libraryStorage = (...records) => ({
  vt_doriv_analysis_v1: JSON.stringify(Object.fromEntries(records.map((r) => [r.pdfKey, r]))),
});

// Opens a library row and waits until its pages have come back.
export async function openFromLibrary(page, pdfKey) {
  await page.click(`#libRows tr.lib-row[data-key="${pdfKey}"]`);
  await page.waitForFunction((key) => window.__vtShell.state.openKey === key, pdfKey);
}

// Logs every call of the named view methods as [view.method, summary of the first argument].
export async function spyOnViews(page, names) {
  await page.evaluate((list) => {
    window.__vtCalls = [];
    const { views, articleView } = window.__vtShell;
    const summary = (value) => {
      if (value === null || value === undefined) return value ?? null;
      if (typeof value !== 'object') return value;
      return value.pdfKey ?? value.title ?? (value.page !== undefined ? `page ${value.page}` : '[object]');
    };
    for (const name of list) {
      const [view, method] = name.split('.');
      const target = view === 'article' ? articleView : views[view];
      const original = target[method];
      target[method] = (...args) => {
        window.__vtCalls.push([name, summary(args[0])]);
        return original.apply(target, args);
      };
    }
  }, names);
}

export const calls = (page) => page.evaluate(() => window.__vtCalls);

export async function mark(page, label) {
  await page.evaluate((text) => window.__vtCalls.push(['mark', text]), label);
}
