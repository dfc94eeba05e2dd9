// QlScaleFunction: how a slider maps values to track positions; QlLog10Scale: a decade scale.
#pragma once

class QlScaleFunction {
public:
    virtual ~QlScaleFunction() = default;
    virtual double ToPosition(double value) const = 0;
    virtual double FromPosition(double position) const = 0;
};

class QlLog10Scale : public QlScaleFunction {
public:
    double ToPosition(double value) const override;
    double FromPosition(double position) const override;
};
