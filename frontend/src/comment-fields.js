// Small pieces the Comment and Questions places share: text areas that grow with their content,
// and the notice that says a write did not land.
import { html } from './html.js';
import { icon } from './icons.js';
import { elementOf } from './results-blocks.js';

export const NOT_SAVED = 'Not saved: the app\'s storage is full';

export function growField(area) {
  if (!(area instanceof HTMLTextAreaElement) || !area.isConnected) return;
  area.style.height = 'auto';
  area.style.height = `${area.scrollHeight}px`;
}

export const growAll = (root) => root?.querySelectorAll('textarea').forEach(growField);

// A notice placed first in parent, shown after a write that failed and hidden after one that landed.
export function notSavedNotice(parent) {
  const notice = elementOf(html`<p class="cmt-alert" role="alert" hidden>${icon('exclamation-triangle')}<span>${NOT_SAVED}</span></p>`);
  parent?.prepend(notice);
  return (ok) => {
    notice.hidden = ok;
  };
}
