'use strict';

// Marks each media card that the detector finds with a small Vidlark button;
// the button asks the desktop app, through the background worker, whether it
// is reachable, and shows the answer.
(function () {
  const detector = globalThis.VidlarkMediaCardDetector;
  const CARD_ATTRIBUTE = 'data-vidlark-card';
  // Pages that load cards as the user scrolls change the DOM in bursts.
  const RESCAN_DELAY_MS = 400;

  function getMessage(name, substitutions) {
    return chrome.i18n.getMessage(name, substitutions);
  }

  async function checkConnection(button) {
    button.disabled = true;
    button.textContent = getMessage('badgeChecking');
    let state = 'unavailable';
    let label = getMessage('badgeUnavailable');
    let title = getMessage('badgeTitle');
    try {
      const response = await chrome.runtime.sendMessage({ channel: 'vidlark-host', request: { type: 'ping' } });
      if (response?.ok) {
        state = 'connected';
        label = getMessage('badgeConnected', [response.reply.version]);
      } else if (response?.error) {
        title = response.error;
      }
    } catch (error) {
      // The extension was reloaded or removed while the page stayed open.
      title = error.message;
    }
    button.dataset.state = state;
    button.textContent = label;
    button.title = title;
    button.disabled = false;
  }

  function createButton() {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'vidlark-badge';
    button.textContent = getMessage('badgeLabel');
    button.title = getMessage('badgeTitle');
    button.addEventListener('click', (event) => {
      // Cards are often links: the click must not open the video.
      event.preventDefault();
      event.stopPropagation();
      checkConnection(button);
    });
    return button;
  }

  function markMediaCards() {
    for (const { container, kind } of detector.findMediaCards(document)) {
      if (container.hasAttribute(CARD_ATTRIBUTE)) {
        continue;
      }
      container.setAttribute(CARD_ATTRIBUTE, kind);
      // The button is placed against the card's corner; a card laid out
      // statically gets a positioning context, and no other card is changed,
      // since overriding a site's own positioning would move the card.
      if (getComputedStyle(container).position === 'static') {
        container.classList.add('vidlark-card-anchor');
      }
      container.appendChild(createButton());
    }
  }

  let rescanTimer = 0;
  const observer = new MutationObserver(() => {
    if (!rescanTimer) {
      rescanTimer = setTimeout(() => {
        rescanTimer = 0;
        markMediaCards();
      }, RESCAN_DELAY_MS);
    }
  });

  markMediaCards();
  observer.observe(document.documentElement, { childList: true, subtree: true });
})();
