#pragma once

class QObject;

// The test classes of the web helpers; main() runs them all.
QObject* newPatternTest();
QObject* newJsonDocumentTest();
QObject* newUnescapeTest();
QObject* newWebRequestTest();
QObject* newWebClientTest();
