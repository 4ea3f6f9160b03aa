// The pasted text, editable before it is saved; every change goes to the
// paste controller, which sends it after a quiet moment.
import { useEffect } from "preact/hooks";
import { pasteController } from "../../../controllers";
import { t } from "../../../i18n/messages";
import { windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";

export function PastedTextEditor() {
  const text = useStore(windowStore, (s) => s.paste.text);
  const job = useStore(windowStore, (s) => s.job?.job ?? null);
  const loaded = text !== null;
  useEffect(() => {
    if (!loaded && job !== null) void pasteController.load();
  }, [loaded, job]);
  return (
    <textarea
      aria-label={t("paste.editor")}
      value={text ?? ""}
      readOnly={!loaded}
      spellcheck={false}
      autocorrect="off"
      autocapitalize="off"
      autocomplete="off"
      wrap="soft"
      onInput={(event) => pasteController.edit(event.currentTarget.value)}
      class="min-h-0 w-full flex-1 resize-none border-0 bg-background p-4 font-mono text-sm leading-relaxed text-foreground outline-none"
    />
  );
}
