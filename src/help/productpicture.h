#pragma once

#include <QPixmap>
#include <QSize>

// The product's picture, drawn here: the name on a blue field with a rising
// hashrate line, the program's own mark.
namespace ProductPicture {

QPixmap draw(QSize size);

} // namespace ProductPicture
