// A paste job's bar above the notes: view and format, paste again, and use
// the clipboard's image instead of its text.
import { ClipboardPaste, Image } from "lucide-preact";
import type { ReadAs } from "../../../bindings";
import { jobActions, pasteController } from "../../../controllers";
import { t } from "../../../i18n/messages";
import { Button, SegmentedChoice, Tooltip } from "../../../kit";
import { windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import type { PasteView } from "../../../store/windowState";

type Format = Extract<ReadAs, "Markdown" | "Text">;

export function PasteChoices({
  view,
  setView,
  format,
  setReadAs,
}: {
  view: PasteView;
  setView: (view: PasteView) => void;
  format: Format;
  setReadAs: (format: Format) => void;
}) {
  return (
    <div class="flex flex-wrap items-center gap-2">
      <SegmentedChoice
        label={t("paste.view")}
        value={view}
        options={[
          { value: "preview", label: t("paste.view.preview") },
          { value: "text", label: t("paste.view.text") },
        ]}
        onChange={setView}
        className="w-auto"
      />
      <span class="text-sm text-muted-foreground">{t("paste.format")}</span>
      <SegmentedChoice
        label={t("paste.format")}
        value={format}
        options={[
          { value: "Markdown", label: t("paste.format.markdown") },
          { value: "Text", label: t("paste.format.text") },
        ]}
        onChange={setReadAs}
        className="w-auto"
      />
    </div>
  );
}

export function PasteBar() {
  const paste = useStore(windowStore, (s) => s.job?.paste ?? null);
  const view = useStore(windowStore, (s) => s.paste.view);
  const kind = useStore(windowStore, (s) => s.shown?.source?.kind ?? s.job?.kind ?? null);
  if (paste === null) return null;
  return (
    <div class="flex flex-wrap items-center gap-2 border-b px-4 py-2">
      {!paste.image && (
        <PasteChoices
          view={view}
          setView={(v) => void pasteController.setView(v)}
          format={kind === "Text" ? "Text" : "Markdown"}
          setReadAs={jobActions.readAs}
        />
      )}
      <div class="flex-1" />
      {paste.image_too && (
        <Button variant="link" size="sm" onClick={() => void pasteController.pasteImage()}>
          <Image aria-hidden="true" />
          {t("paste.use_image")}
        </Button>
      )}
      <Tooltip content={t("paste.paste_tip")}>
        <Button variant="outline" size="sm" onClick={() => void pasteController.paste()}>
          <ClipboardPaste aria-hidden="true" />
          {t("paste.paste")}
        </Button>
      </Tooltip>
    </div>
  );
}
