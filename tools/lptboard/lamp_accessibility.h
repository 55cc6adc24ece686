// SPDX-License-Identifier: MIT
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessible interface of a Lamp: a read-only graphic whose checked state
// is the lamp's, or a check box with a toggle action while the lamp is a
// switch. Install it once with QAccessible::installFactory.
QAccessibleInterface* lampAccessibility(const QString& className, QObject* object);
