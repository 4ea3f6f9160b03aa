// The question the back end holds before it renders large input: make the
// PDF, or skip the files. Any wish to close skips.
import { useRef } from "preact/hooks";
import type { LargeQuestion } from "../bindings";
import { jobActions } from "../controllers";
import { formatNumber, t, tCount } from "../i18n/messages";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
} from "../kit";
import { windowStore } from "../store/stores";
import { useStore } from "../store/useStore";

/** The title and message for the question, in the current language. */
export function largeTexts(large: Partial<LargeQuestion>): { title: string; message: string } {
  const files = large.files ?? 1;
  const rows = large.rows ?? null;
  const values = {
    size: large.size ?? "",
    pages: formatNumber(large.pages ?? 0),
    rows: rows === null ? "" : formatNumber(rows),
  };
  return {
    title: tCount("large.title", files),
    message:
      rows !== null && files === 1 ? t("large.message_rows", values) : tCount("large.message", files, values),
  };
}

export function LargeFileQuestion() {
  const large = useStore(windowStore, (s) => s.job?.large ?? null);
  // The texts stay while the dialog fades out.
  const last = useRef<LargeQuestion | null>(null);
  if (large !== null) last.current = large;
  const answering = useRef(false);

  const answer = async (render: boolean) => {
    if (answering.current) return;
    answering.current = true;
    try {
      await jobActions.answerLarge(render);
    } finally {
      answering.current = false;
    }
  };

  // Never asked in this window: nothing to draw, and no number formatter
  // made at start-up.
  if (last.current === null) return null;
  const texts = largeTexts(last.current);
  return (
    <AlertDialog open={large !== null} onClose={() => void answer(false)}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{texts.title}</AlertDialogTitle>
          <AlertDialogDescription>{texts.message}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>{t("large.skip")}</AlertDialogCancel>
          <Button onClick={() => void answer(true)}>{t("large.confirm")}</Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
