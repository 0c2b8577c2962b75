/*
 * Maps an errno value to a fixed Japanese text through a single switch on the argument, without
 * reading the global errno.
 */
#include "platform/text/errortext.h"

#include <cerrno>

namespace text {

std::string systemErrorText(int err) {
    switch (err) {
        case ENOENT:
            return "ファイルまたはフォルダがありません";
        case ENOTDIR:
            return "フォルダではありません";
        case EISDIR:
            return "フォルダです";
        case EACCES:
        // Both permission codes share one text, so the message alone does not tell which of them
        // occurred.
        case EPERM:
            return "アクセスが許可されていません";
        case EROFS:
            return "読み取り専用の場所です";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空きがありません";
        case EEXIST:
            return "同じ名前のファイルがあります";
        case ENAMETOOLONG:
            return "名前が長すぎます";
        case EBUSY:
        case ETXTBSY:
            return "使用中です";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます";
        case EIO:
            return "入出力エラーです";
        case EFBIG:
            return "ファイルが大きすぎます";
        case EXDEV:
            return "別のドライブには移動できません";
        case ELOOP:
            return "リンクが循環しています";
        // Unlisted values, 0 included, still give a non-empty text that keeps the number for
        // diagnosis.
        default:
            return "エラー番号 " + std::to_string(err);
    }
}

}  // namespace text
