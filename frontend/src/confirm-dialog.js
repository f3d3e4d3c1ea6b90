import { html, setHtml } from './html.js';

// Asks a yes/no question in a modal; resolves true for the action button or Enter, false for
// "Cancel", the backdrop or Escape. "Cancel" has the focus so that a stray click or Space is
// harmless, while Enter still confirms.
export function confirmDialog({ title, body = '', action = 'Continue', danger = false }) {
  return new Promise((resolve) => {
    const backdrop = document.createElement('div');
    backdrop.className = 'modal-backdrop';
    const dialog = document.createElement('div');
    dialog.className = 'report-modal confirm-modal';
    dialog.setAttribute('role', 'alertdialog');
    dialog.setAttribute('aria-modal', 'true');
    setHtml(dialog, html`<h2 class="confirm-title"></h2>
<p class="confirm-text"></p>
<div class="report-foot">
  <button type="button" class="btn-ghost confirm-cancel">Cancel</button>
  <button type="button" class="${danger ? 'btn confirm-go btn--danger' : 'btn confirm-go'}"></button>
</div>`);
    dialog.querySelector('.confirm-title').textContent = title ?? '';
    dialog.querySelector('.confirm-text').textContent = body ?? '';
    const go = dialog.querySelector('.confirm-go');
    go.textContent = action ?? '';
    const cancel = dialog.querySelector('.confirm-cancel');

    const onKey = (event) => {
      if (event.key !== 'Enter' && event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      answer(event.key === 'Enter');
    };
    function answer(value) {
      document.removeEventListener('keydown', onKey, true);
      backdrop.remove();
      dialog.remove();
      resolve(value);
    }

    cancel.addEventListener('click', () => answer(false));
    go.addEventListener('click', () => answer(true));
    backdrop.addEventListener('click', () => answer(false));
    document.addEventListener('keydown', onKey, true);
    document.body.append(backdrop, dialog);
    cancel.focus();
  });
}
