// Pasting over edited text, or closing with unsaved text, asks first. The
// answer goes to the paste controller, which closes the question.
import { useRef } from "preact/hooks";
import { pasteController } from "../controllers";
import { t } from "../i18n/messages";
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
import type { PasteQuestion as Kind } from "../store/windowState";
import { windowStore } from "../store/stores";
import { useStore } from "../store/useStore";

export function PasteQuestion() {
  const question = useStore(windowStore, (s) => s.paste.question);
  // The last question's texts stay while the dialog fades out.
  const last = useRef<Kind>("replace");
  if (question !== null) last.current = question;
  const kind = last.current;
  const answer = (yes: boolean) =>
    void (kind === "replace" ? pasteController.answerReplace(yes) : pasteController.answerDiscard(yes));
  return (
    <AlertDialog open={question !== null} onClose={() => answer(false)}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{t(`paste.${kind}.title`)}</AlertDialogTitle>
          <AlertDialogDescription>{t(`paste.${kind}.message`)}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>{t(`paste.${kind}.cancel`)}</AlertDialogCancel>
          <Button variant="destructive" onClick={() => answer(true)}>
            {t(`paste.${kind}.confirm`)}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
