#pragma once

class QMessageBox;
class SingleInstance;

// A second start's message "岚迈矿工监视器已运行，请不要重复运行！". It stays
// above every window, and only after the operator has read it is the running
// instance asked to come to the front: raised first, it would cover the message.
// The instance's notifyFinished tells when that request is done.
QMessageBox* showAlreadyRunning(SingleInstance& instance);
