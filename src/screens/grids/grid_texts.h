/*
 * Supplies the labels, hints, required message and status wording that both grid forms start from.
 * The edit form then swaps in its own title, banner and save text; the "grid" prefix stays shared.
 */
#pragma once

#include "screens/categories/record_form.h"

// The texts both grid forms share.
inline RecordForm::Texts gridFormTexts() {
    RecordForm::Texts t;
    t.objectPrefix = QStringLiteral("grid");
    t.nameLabel = QStringLiteral("Nome da Grade *");
    t.nameHint = QStringLiteral("Ex: Tamanhos, Cores, Modelos...");
    t.nameIcon = QStringLiteral("grid_view");
    t.nameRequired = QStringLiteral("Nome da grade é obrigatório");
    t.descriptionHint = QStringLiteral("Descreva o tipo de variação desta grade...");
    t.statusHeading = QStringLiteral("Status da Grade");
    t.statusOn = QStringLiteral("Grade ativa - disponível para uso");
    t.statusOff = QStringLiteral("Grade inativa - não aparecerá nas opções");
    return t;
}
