import { html } from './html.js';

// The spinner's turn takes 700 ms; every spinner takes its phase from the page clock so that
// all of them turn in step without a timer.
const TURN_MS = 700;

export function spinner(extraClass) {
  const delay = -Math.round(performance.now() % TURN_MS);
  const cls = extraClass ? `chat-spinner ${extraClass}` : 'chat-spinner';
  return html`<span class="${cls}" aria-hidden="true" style="animation-delay: ${delay}ms"></span>`;
}
