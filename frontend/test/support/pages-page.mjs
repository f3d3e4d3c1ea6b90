// The harness page of the page column, find bar, locator and formatted article
// (test/e2e/pages-harness.js), with a centre pane of the given size.
import { harnessRoutes } from './harness.mjs';

const body = (width, height) => `
<div id="findBar" class="find-bar is-open"><input id="findInput" class="find-input"><span id="findCount" class="find-count"></span>
<button id="findPrev">‹</button><button id="findNext">›</button><button id="findClose">×</button></div>
<div id="stage" class="pane-center" style="width:${width}px;height:${height}px">
  <div id="pdfPages" class="pdf-pages"></div>
  <div id="articleView" class="article-view" hidden></div>
  <div id="pageProgress" class="page-progress" hidden><span class="page-progress-text"></span></div>
</div>`;

export const pagesHarnessRoutes = ({ width = 420, height = 600 } = {}) => harnessRoutes(body(width, height), 'test/e2e/pages-harness.js');

// Reduced motion makes every scroll instant, so positions can be read at once.
export async function openPagesHarness(browser, origin) {
  const page = await browser.newPage();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto(`${origin}/harness.html`);
  await page.waitForFunction(() => window.vt !== undefined);
  return page;
}
